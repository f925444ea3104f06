#!/usr/bin/env bash
# The window stays hidden until the runtime has published its address, then
# shows the runtime's page, whose script talks back to the runtime. SIGTERM
# to KESTRIMO then stops the runtime, which ends its own child.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{"readyDelayMs": 3000, "child": true}')
e2e_launch "$program"
e2e_wait_event '^started ' 20
# Hidden all the while the runtime is starting.
while ! e2e_events | grep -q '^ready '; do
  [[ -z $(e2e_visible_window) ]] || e2e_fail "the window appeared before the runtime was ready"
  sleep 0.05
done
e2e_wait_window 20
shown_at=$(e2e_now_ms)
ready_at=$(e2e_events | awk '$1 == "ready" { print $2 }')
((shown_at >= ready_at)) || e2e_fail "the window was shown before the ready file was published"
e2e_note "window shown $((shown_at - ready_at)) ms after the ready file"

e2e_wait_event '^request /seen\?from=page$' 20
e2e_note "the runtime's page ran its script"
e2e_wait_pixel 720 450 "#178C57" 30
e2e_wait_pixel 720 2 "#178C57" 30
e2e_wait_text "E2E scenario page" 30 >/dev/null

runtime=$(e2e_runtime_pid)
child=$(e2e_events | awk '$1 == "child" { print $2 }')
kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
e2e_wait_gone "$runtime" 20
e2e_wait_gone "$child" 20
e2e_events | grep -q '^sigterm$' || e2e_fail "the runtime was not asked to stop"
e2e_note "SIGTERM to KESTRIMO stopped the runtime"
