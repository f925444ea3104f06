#!/usr/bin/env bash
# Ending KESTRIMO while its runtime ignores SIGTERM (and has a child in its
# process group): the window leaves the screen at once, the runtime gets the
# whole grace period, then its group is killed and KESTRIMO ends.
#   exit.sh sigterm          SIGTERM to KESTRIMO
#   exit.sh quit-shortcut    Ctrl+Q in the focused window
#   exit.sh window-close     the window manager closes the window
#                            (WM_DELETE_WINDOW from openbox on X11,
#                            xdg_toplevel.close from sway on Wayland)
#   exit.sh second-sigterm   SIGTERM, and again during the grace period,
#                            which changes nothing: the runtime is asked to
#                            stop once and still gets its whole grace period
#                            from the first request
#   exit.sh during-startup   SIGTERM while the runtime has not become ready
#                            (it never does): KESTRIMO ends long before the
#                            120 s ready deadline and no window ever shows
# Assertions use generous deadlines (unmapped within 20 s; KESTRIMO and the
# runtime's group gone within 60 s), and one lower bound that a slow machine
# cannot break: the runtime ends no sooner than its 8 s grace period after
# the request, since the request comes before the shell's SIGTERM and the
# test sees the end after it happened. The measured times are printed as
# "measure:" lines; the goal for the window is 200 ms.
source "$(dirname "$0")/lib.sh"
e2e_setup

way=${1:?way}

# Milliseconds from `since` until the window is unmapped or gone, polled as
# fast as the display server answers; fails after `seconds`.
wait_unmapped() {
  local since=$1 seconds=$2 deadline
  deadline=$((since + seconds * 1000))
  while e2e_window_shown; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "the window is still on the screen ${seconds}s after the request"
  done
  echo $(($(e2e_now_ms) - since))
}

# The runtime's process group holds nothing but zombies (without an init
# that reaps orphans, as in a container, the killed child stays one).
expect_group_gone() {
  local group=$1 left
  left=$(ps -o pid=,stat= -g "$group" | awk '$2 !~ /^Z/' || true)
  [[ -z $left ]] || e2e_fail "processes remain in the runtime's group: $left"
}

if [[ $way == during-startup ]]; then
  program=$(e2e_prefix '{"neverReady": true, "child": true}')
  e2e_launch "$program"
  e2e_wait_event '^listening http ' 20
  runtime=$(e2e_runtime_pid)
  child=$(e2e_events | awk '$1 == "child" { print $2 }')
  [[ -z $(e2e_visible_window) ]] || e2e_fail "the window was shown before the runtime was ready"
  asked=$(e2e_now_ms)
  kill -TERM "$E2E_APP"
  # No window may come up on the way out.
  while e2e_alive "$E2E_APP" && (($(e2e_now_ms) - asked < 60000)); do
    [[ -z $(e2e_visible_window) ]] || e2e_fail "the window was shown after SIGTERM"
    sleep 0.05
  done
  e2e_expect_exit 0 1
  ended=$(($(e2e_now_ms) - asked))
  e2e_wait_gone "$runtime" 20
  e2e_wait_gone "$child" 20
  echo "measure: exit during start-up: KESTRIMO and its runtime ended $ended ms after SIGTERM (ready deadline 120000 ms)"
  exit 0
fi

program=$(e2e_prefix '{"ignoreSigterm": true, "child": true}')
e2e_launch "$program"
e2e_wait_window 30
e2e_wait_event '^request /seen' 20
runtime=$(e2e_runtime_pid)
child=$(e2e_events | awk '$1 == "child" { print $2 }')
[[ $(ps -o pgid= -p "$child" | tr -d ' ') == "$runtime" ]] || e2e_fail "the runtime's child is not in its group"

case $way in
  sigterm | second-sigterm)
    asked=$(e2e_now_ms)
    kill -TERM "$E2E_APP"
    ;;
  quit-shortcut)
    e2e_press_until_closed ctrl+q
    asked=$E2E_PRESSED_AT
    ;;
  window-close)
    asked=$(e2e_now_ms)
    e2e_window_close
    ;;
  *) e2e_fail "unknown way $way" ;;
esac

unmapped=$(wait_unmapped "$asked" 20)
echo "measure: $way: window unmapped $unmapped ms after the request (goal 200 ms)"

if [[ $way == second-sigterm ]]; then
  e2e_wait_event '^sigterm$' 20
  e2e_alive "$runtime" || e2e_fail "the runtime had ended before the second SIGTERM could be sent"
  kill -TERM "$E2E_APP"
  e2e_note "second SIGTERM sent $(($(e2e_now_ms) - asked)) ms after the first"
fi

e2e_wait_gone "$runtime" 60
runtime_gone=$(($(e2e_now_ms) - asked))
((runtime_gone >= 8000)) ||
  e2e_fail "the runtime was killed $runtime_gone ms after the request, within its 8000 ms grace period"
e2e_expect_exit 0 60
ended=$(($(e2e_now_ms) - asked))
e2e_wait_gone "$child" 20
expect_group_gone "$runtime"
sigterms=$(e2e_events | grep -c '^sigterm$' || true)
((sigterms == 1)) || e2e_fail "the runtime was sent SIGTERM $sigterms times, expected once"
echo "measure: $way: the runtime's group gone $runtime_gone ms, KESTRIMO gone $ended ms after the request (grace period 8000 ms)"
