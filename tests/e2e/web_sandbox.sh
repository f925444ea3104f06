#!/usr/bin/env bash
# The product runs its web content sandboxed: the WebKitWebProcess that
# shows the runtime's page is started by bubblewrap and lives in PID, mount
# and network namespaces other than KESTRIMO's.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{}')
e2e_launch "$program"
e2e_wait_window 30
e2e_wait_event '^request /seen' 20

# Every descendant of a process, one pid a line.
descendants() {
  local pid
  for pid in $(pgrep -P "$1"); do
    echo "$pid"
    descendants "$pid"
  done
}
web=""
for pid in $(descendants "$E2E_APP"); do
  [[ $(cat "/proc/$pid/comm" 2>/dev/null) == WebKitWebProces* ]] && { web=$pid; break; }
done
[[ -n $web ]] || e2e_fail "no WebKitWebProcess under KESTRIMO: $(ps -o pid=,comm= --ppid "$E2E_APP")"

# Between KESTRIMO and its web process: bubblewrap.
chain="" pid=$web
while [[ $pid != "$E2E_APP" && $pid -gt 1 ]]; do
  pid=$(awk '{ print $4 }' "/proc/$pid/stat")
  chain+=" $(cat "/proc/$pid/comm")"
done
[[ $chain == *bwrap* ]] || e2e_fail "the web process was not started by bwrap (ancestors:$chain)"

for ns in pid mnt net; do
  shell_ns=$(readlink "/proc/$E2E_APP/ns/$ns")
  web_ns=$(readlink "/proc/$web/ns/$ns")
  [[ -n $web_ns && $web_ns != "$shell_ns" ]] ||
    e2e_fail "the web process shares KESTRIMO's $ns namespace ($shell_ns)"
  e2e_note "$ns: KESTRIMO $shell_ns, web process $web_ns"
done

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
