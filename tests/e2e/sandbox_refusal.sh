#!/usr/bin/env bash
# Where WebKit's sandbox cannot start, KESTRIMO says so and exits instead of
# crashing or showing web content unsandboxed. The place: a chroot whose root
# is a plain directory, not a mount point (bubblewrap then fails with "Failed
# to make / slave"), made in a mount namespace of the test's own from binds
# of this system, so the program, the X server and the session bus are the
# usual ones.
#   sandbox_refusal.sh refused       a message window with the cause, a line
#                                    on standard error, no web process, no
#                                    runtime; closing the message ends
#                                    KESTRIMO with status 1
#   sandbox_refusal.sh at-own-risk   with WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
#                                    the window shows the runtime's page and
#                                    standard error says the sandbox is off
# Needs root (mount namespaces, chroot); skipped otherwise.
source "$(dirname "$0")/lib.sh"
if (($(id -u) != 0)); then
  echo "skipped: making a chroot needs root" >&2
  exit 77
fi
e2e_setup

program=$(e2e_prefix '{}')
jail=$E2E_ROOT/jail
mkdir -p "$jail"
# The system's top folders; on Debian /bin, /lib, /lib64 and /sbin are links
# into /usr and are copied as links.
jail_setup='
  set -e
  for entry in /*; do
    name=${entry#/}
    if [[ -L $entry ]]; then
      ln -s "$(readlink "$entry")" "$JAIL/$name"
    elif [[ -d $entry ]]; then
      mkdir -p "$JAIL/$name"
      mount --rbind "$entry" "$JAIL/$name"
    fi
  done
  exec chroot "$JAIL" "$@"'
launch_in_jail() {
  e2e_launch env JAIL="$jail" unshare --mount --propagation private -- bash -c "$jail_setup" jail "$@"
}
stderr_line() { grep -F -- "$1" "$E2E_ROOT/kestrimo.log" || true; }
web_processes() {
  local pid
  for pid in $(pgrep -f 'WebKit(Web|Network)Process' || true); do
    # Below this KESTRIMO (inside the sandbox they sit below bwrap).
    local up=$pid
    while ((up > 1)); do
      if ((up == E2E_APP)); then
        echo "$pid"
        break
      fi
      up=$(awk '{ print $4 }' "/proc/$up/stat" 2>/dev/null || echo 1)
    done
  done
}

case ${1:?case} in
  refused)
    cause="bwrap: Failed to make / slave: Invalid argument"
    launch_in_jail "$program"
    e2e_wait_window 30
    e2e_note "a message window appeared"
    text=$(e2e_wait_text "无法启动网页沙箱：$cause" 20)
    grep -Fq "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1" <<<"$text" ||
      e2e_fail "the message does not name the way to run without the sandbox: $text"
    e2e_note "the message says: $(grep -F '无法启动网页沙箱' <<<"$text")"
    line=$(stderr_line "kestrimo: the web content sandbox (bubblewrap) cannot start here: $cause.")
    [[ -n $line ]] || e2e_fail "no line on standard error names the cause: $(cat "$E2E_ROOT/kestrimo.log")"
    grep -Fq "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1" <<<"$line" ||
      e2e_fail "the line on standard error does not name the way round: $line"
    [[ -z $(e2e_events) ]] || e2e_fail "a runtime was started: $(e2e_events)"
    [[ -z $(web_processes) ]] || e2e_fail "web processes were started: $(web_processes)"
    # The message's one button takes Return.
    e2e_activate
    e2e_key Return
    e2e_expect_exit 1 20
    e2e_note "KESTRIMO exited with status 1"
    [[ -z $(stderr_line "Trace/breakpoint trap") ]] || e2e_fail "KESTRIMO crashed"
    ;;
  at-own-risk)
    export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
    launch_in_jail "$program"
    e2e_wait_event '^started ' 60
    e2e_wait_window 60
    [[ -n $(stderr_line "kestrimo: the web content sandbox is off (WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set)") ]] ||
      e2e_fail "standard error does not say the sandbox is off: $(cat "$E2E_ROOT/kestrimo.log")"
    [[ -z $(stderr_line "cannot start here") ]] || e2e_fail "the sandbox was probed although it is off"
    runtime=$(e2e_runtime_pid)
    kill -TERM "$E2E_APP"
    e2e_expect_exit 0 30
    [[ -z $runtime ]] || e2e_wait_gone "$runtime" 20
    ;;
  *) e2e_fail "unknown case $1" ;;
esac
