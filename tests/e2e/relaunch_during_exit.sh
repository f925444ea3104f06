#!/usr/bin/env bash
# A new launch while the running KESTRIMO is ending (its runtime ignores
# SIGTERM, so the exit takes the whole 8 s grace period) waits for it and
# becomes the new KESTRIMO with its own window and runtime. The completion
# link opened during that exit never shows the old window again.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{"ignoreSigterm": true}')
e2e_launch "$program"
e2e_wait_window 60
first=$E2E_APP first_window=$E2E_WINDOW
first_runtime=$(e2e_runtime_pid)
e2e_wait_event '^request /seen\?from=page$' 30

e2e_press_until_closed ctrl+q
e2e_wait_event '^sigterm$' 20
e2e_alive "$first" || e2e_fail "KESTRIMO ended at once; the runtime should have held it for its grace period"

# The link and a plain launch, while the first is still ending.
"$program" kestrimo://auth/feishu/complete >>"$E2E_ROOT/link.log" 2>&1 &
link=$!
E2E_HELPERS+=("$link")
"$program" >>"$E2E_ROOT/second.log" 2>&1 &
second=$!
E2E_HELPERS+=("$second")
e2e_note "launched again (pid $second) and opened the link (pid $link) during the exit"

# Until the first has gone, its window stays hidden and no other appears.
while e2e_alive "$first"; do
  state=$(e2e_map_state "$first_window" 2>/dev/null || true)
  [[ -z $state || $state == IsUnMapped ]] || e2e_fail "the exiting KESTRIMO's window came back ($state)"
  [[ -z $(xdotool search --onlyvisible --name '^KESTRIMO$' 2>/dev/null) ]] ||
    e2e_fail "a window (pid $(xdotool search --onlyvisible --name "^KESTRIMO$" getwindowpid %@ 2>/dev/null | paste -sd, -)) was shown while the first KESTRIMO ($first) was still ending"
  # One of the two becomes the new KESTRIMO and waits; the other may hand
  # over to it and end.
  e2e_alive "$second" || e2e_alive "$link" || e2e_fail "both new launches ended instead of waiting"
  sleep 0.05
done
ended=$(e2e_now_ms)
wait "$first" || e2e_fail "the first KESTRIMO exited with $?"
e2e_wait_gone "$first_runtime" 20

# Exactly one new KESTRIMO takes over; the other launch hands over to it.
deadline=$((ended + 30000))
window=""
while [[ -z $window ]]; do
  window=$(xdotool search --onlyvisible --name '^KESTRIMO$' 2>/dev/null | head -n 1 || true)
  (($(e2e_now_ms) < deadline)) || e2e_fail "no window within 30 s of the first KESTRIMO's end"
  sleep 0.05
done
e2e_note "measure: a window $(($(e2e_now_ms) - ended)) ms after the first KESTRIMO ended"
owner=$(xdotool getwindowpid "$window")
[[ $owner == "$second" || $owner == "$link" ]] || e2e_fail "the window belongs to pid $owner"
deadline=$(($(e2e_now_ms) + 20000))
until (($(e2e_events | grep -c '^started ') == 2)); do
  (($(e2e_now_ms) < deadline)) || e2e_fail "expected a second runtime: $(e2e_events | grep '^started ')"
  sleep 0.1
done
until (($(e2e_events | grep -c '^request /seen?from=page$') >= 2)); do
  (($(e2e_now_ms) < deadline)) || e2e_fail "the new runtime's page never ran its script"
  sleep 0.1
done
E2E_APP=$owner E2E_WINDOW=$window
other=$second
[[ $owner == "$second" ]] && other=$link
e2e_wait_gone "$other" 20
wait "$other" || e2e_fail "the launch that handed over exited with $?"

kill -TERM "$owner"
e2e_wait_gone "$owner" 60
