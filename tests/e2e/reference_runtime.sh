#!/usr/bin/env bash
# The product as built, with the reference runtime: the window comes up on
# the runtime's page with the sidebar material showing through it, and the
# Quit shortcut ends KESTRIMO and the runtime.
source "$(dirname "$0")/lib.sh"
e2e_setup

e2e_launch "$KESTRIMO_DIST/bin/kestrimo"
e2e_wait_window 60
e2e_wait_text "任务看板" 20 >/dev/null
e2e_note "the reference runtime's page is shown"

# The page leaves its sidebar transparent; the material (active or inactive
# light colour; Xvfb has no compositor, so it is opaque) fills it.
# The text is readable before the page is painted; give the paint a moment.
tries=0
until [[ $(e2e_pixel 100 500) == @("#E9E9EB"|"#F4F4F5") ]]; do
  ((++tries < 200)) || e2e_fail "the sidebar shows $(e2e_pixel 100 500), not the sidebar material"
  sleep 0.1
done

runtime=$(pgrep -P "$E2E_APP" -f supervisor.mjs || true)
[[ -n $runtime ]] || e2e_fail "no runtime child found"

e2e_press_until_closed ctrl+q
e2e_expect_exit 0 30
e2e_wait_gone "$runtime" 20
grep -q "received SIGTERM, stopping" "$XDG_STATE_HOME/com.norvale.kestrimo/desktop-runtime.log" ||
  e2e_fail "the runtime log does not show the polite stop"
e2e_note "Ctrl+Q stopped the runtime and ended KESTRIMO"
