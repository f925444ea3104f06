#!/usr/bin/env bash
# A runtime that cannot start: the window appears on the startup page with
# "启动失败：" and the English reason.
#   startup_failure.sh missing-entry   the packaged taskboard/ is missing: at once
#   startup_failure.sh never-ready     no ready file: once the wait has run out
#                                      (the test build's few seconds)
source "$(dirname "$0")/lib.sh"
e2e_setup

case ${1:?case} in
  missing-entry)
    program=$(e2e_prefix '{}' --without taskboard)
    expected="启动失败：packaged desktop runtime is missing $E2E_ROOT/prefix/lib/kestrimo/taskboard"
    e2e_launch "$program"
    e2e_wait_window 20
    [[ -z $(e2e_events) ]] || e2e_fail "a runtime was started"
    ;;
  never-ready)
    e2e_use_short_deadline
    program=$(e2e_prefix '{"neverReady": true}')
    deadline_s=$E2E_SHORT_DEADLINE_SECONDS
    expected="启动失败：local Agent runtime did not become ready within $deadline_s seconds: "
    # The shell's wait begins after this moment, however slowly the program
    # and its runtime start; the window must stay hidden until then.
    launched=$(e2e_now_ms)
    e2e_launch "$program"
    e2e_wait_event '^started ' 60
    # Hidden for the whole wait.
    while (($(e2e_now_ms) - launched < deadline_s * 1000 - 1000)); do
      [[ -z $(e2e_visible_window) ]] || e2e_fail "the window appeared during the wait"
      sleep 0.2
    done
    e2e_wait_window 60
    e2e_note "the window appeared $(($(e2e_now_ms) - launched)) ms after the launch"
    ;;
  *) e2e_fail "unknown case $1" ;;
esac

page=$(e2e_wait_text "$expected" 10)
e2e_note "the startup page says: $(grep -F '启动失败' <<<"$page")"
# The startup page, light: white behind the text.
e2e_wait_pixel 20 20 "#FFFFFF" 5

runtime=$(e2e_runtime_pid)
kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
[[ -z $runtime ]] || e2e_wait_gone "$runtime" 20
