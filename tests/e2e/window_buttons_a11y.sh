#!/usr/bin/env bash
# The window's own buttons as a screen reader meets them, observed from
# outside through the accessibility bus: three push buttons named in the
# application's language, each with a "click" action that does what a click
# does (maximise and restore, minimise, close, which ends KESTRIMO and its
# runtime).
source "$(dirname "$0")/lib.sh"
e2e_setup
: "${E2E_ATSPI_BUTTONS:?E2E_ATSPI_BUTTONS must name the e2e_atspi_buttons helper}"

program=$(e2e_prefix '{"page": "window-chrome"}')
e2e_launch "$program"
e2e_wait_window 30

buttons() { "$E2E_ATSPI_BUTTONS" kestrimo list 2>/dev/null || true; }
press() { "$E2E_ATSPI_BUTTONS" kestrimo press "$1" || e2e_fail "no push button \"$1\" could be pressed: $(buttons)"; }

# Waits until `check` (a command) succeeds; `what` names it on failure.
wait_for() {
  local what=$1 deadline
  shift
  deadline=$(($(e2e_now_ms) + 20000))
  until "$@"; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "$what"
    sleep 0.1
  done
}

# The window's three, in this order, besides the page's own buttons.
expected=$'关闭\tclick\n最小化\tclick\n最大化\tclick'
listed() { [[ $(buttons | grep -E $'^(关闭|最小化|最大化)\t') == "$expected" ]]; }
wait_for "the push buttons are not as expected: $(buttons)" listed
e2e_note "push buttons: $(buttons | tr '\t\n' ': ')"

maximized() { xprop -id "$E2E_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; }
restored() { ! maximized; }
press 最大化
wait_for "the maximise button's action did not maximise" maximized
press 最大化
wait_for "the maximise button's action did not restore" restored
e2e_note "maximised and restored through the accessibility interface"

unmapped() { [[ $(e2e_map_state "$E2E_WINDOW") == IsUnMapped ]]; }
press 最小化
wait_for "the minimise button's action left the window on screen" unmapped
xdotool windowactivate --sync "$E2E_WINDOW" >/dev/null 2>&1 || xdotool windowmap "$E2E_WINDOW"
viewable() { [[ $(e2e_map_state "$E2E_WINDOW") == IsViewable ]]; }
wait_for "the window did not come back" viewable
e2e_note "minimised through the accessibility interface"

runtime=$(e2e_runtime_pid)
press 关闭
e2e_expect_exit 0 30
e2e_wait_gone "$runtime" 20 || e2e_fail "the runtime $runtime outlived the close"
e2e_note "closed through the accessibility interface; the runtime is gone"
