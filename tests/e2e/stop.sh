#!/usr/bin/env bash
# Every way KESTRIMO ends leaves no runtime behind.
#   stop.sh quit-shortcut   Ctrl+Q; the runtime stops politely with its child
#   stop.sh window-close    the window manager's close (Alt+F4) with a runtime
#                           that ignores SIGTERM: its process group is killed
#                           after the 8 s grace period
#   stop.sh sigterm         SIGTERM to KESTRIMO, same runtime as window-close
#   stop.sh sigkill         SIGKILL to KESTRIMO: the runtime gets its
#                           parent-death signal and ends within a second
source "$(dirname "$0")/lib.sh"
e2e_setup

way=${1:?way}
case $way in
  window-close | sigterm) scenario='{"ignoreSigterm": true, "child": true}' ;;
  *) scenario='{"child": true}' ;;
esac
program=$(e2e_prefix "$scenario")
e2e_launch "$program"
e2e_wait_window 30
e2e_wait_event '^request /seen' 20
runtime=$(e2e_runtime_pid)
child=$(e2e_events | awk '$1 == "child" { print $2 }')
[[ $(ps -o pgid= -p "$child" | tr -d ' ') == "$runtime" ]] ||
  e2e_fail "the runtime's child is not in the runtime's process group"

asked=$(e2e_now_ms)
case $way in
  quit-shortcut) e2e_press_until_closed ctrl+q ;;
  window-close) e2e_press_until_closed alt+F4 ;;
  sigterm) kill -TERM "$E2E_APP" ;;
  sigkill) kill -KILL "$E2E_APP" ;;
  *) e2e_fail "unknown way $way" ;;
esac

case $way in
  quit-shortcut)
    e2e_expect_exit 0 30
    e2e_wait_gone "$runtime" 20
    e2e_wait_gone "$child" 20
    ;;
  window-close | sigterm)
    e2e_expect_exit 0 40
    elapsed=$(($(e2e_now_ms) - asked))
    ((elapsed >= 7500)) || e2e_fail "KESTRIMO ended after $elapsed ms, before the grace period"
    e2e_wait_gone "$runtime" 20
    e2e_wait_gone "$child" 20
    # Zombies do not count: without an init that reaps orphans (a container)
    # the killed child stays one.
    left=$(ps -o pid=,stat= -g "$runtime" | awk '$2 !~ /^Z/' || true)
    [[ -z $left ]] || e2e_fail "processes remain in the runtime's group: $left"
    e2e_note "the runtime's group was killed $elapsed ms after the request"
    ;;
  sigkill)
    e2e_wait_gone "$runtime" 20
    e2e_note "the runtime ended $(($(e2e_now_ms) - asked)) ms after KESTRIMO was killed"
    e2e_wait_gone "$child" 20
    wait "$E2E_APP" || true
    E2E_APP=""
    ;;
esac
e2e_events | grep -q '^sigterm$' || e2e_fail "the runtime was never asked to stop"
