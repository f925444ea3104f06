#!/usr/bin/env bash
# 1,000 Open/Bounds/Navigate/Close cycles: every call is answered, no web
# process is left behind, the shell's resident memory (without the image
# pool it shares with the X server) grows by less than 10 MB, and it keeps no
# open files for the closed views.
source "$(dirname "$0")/lib.sh"
e2e_setup
browser_start

cycles() {
  browser_eval "
    const site = '$BROWSER_SITE';
    let answered = 0;
    const failures = [];
    const call = (request) => invoke(request).then(
      (value) => { answered++; if (value !== null) failures.push(JSON.stringify(value)); },
      (error) => { answered++; failures.push(String(error)); });
    for (let i = 0; i < $1; i++) {
      const id = 'browser-cycle-' + (i % 3);
      await call({action: 'open', id, url: site + '/color/2f5d8a'});
      await call({action: 'bounds', id, x: 10 + i % 50, y: 20, width: 300, height: 200,
                  viewportWidth: window.innerWidth, visible: true});
      await call({action: 'navigate', id, url: site + '/title?i=' + i});
      await call({action: 'close', id});
    }
    return {answered, failures: failures.slice(0, 5), failed: failures.length};"
}
status_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$E2E_APP/status"; }
rss_kb() { status_kb VmRSS; }
# Resident pages of shared memory, mostly cairo's pool for images it sends to
# the X server.
shared_kb() { status_kb RssShmem; }
fd_count() { find "/proc/$E2E_APP/fd" -mindepth 1 -maxdepth 1 | wc -l; }
wait_processes() {
  local expected=$1 deadline
  deadline=$(($(e2e_now_ms) + 60000))
  while (($(browser_web_processes | wc -l) > expected)); do
    (($(e2e_now_ms) < deadline)) || e2e_fail "$(browser_web_processes | wc -l) web processes remain, expected $expected"
    sleep 0.5
  done
}

baseline_processes=$(browser_web_processes | wc -l)
started=$(e2e_now_ms)
out=$(cycles 20)
[[ $(jq -c .ok <<<"$out") == '{"answered":80,"failures":[],"failed":0}' ]] || e2e_fail "warm-up: $out"
e2e_note "20 warm-up cycles in $(( ($(e2e_now_ms) - started) / 1000 )) s"
wait_processes "$baseline_processes"
rss_before=$(rss_kb)
shared_before=$(shared_kb)
fds_before=$(fd_count)

started=$(e2e_now_ms)
out=$(BROWSER_CONTROL_SECONDS=2000 cycles 1000)
[[ $(jq -c .ok <<<"$out") == '{"answered":4000,"failures":[],"failed":0}' ]] || e2e_fail "cycles: $out"
e2e_note "4,000 calls answered in $(( ($(e2e_now_ms) - started) / 1000 )) s"
wait_processes "$baseline_processes"
e2e_note "no web process left behind ($baseline_processes remain, as before)"
rss_after=$(rss_kb)
shared_after=$(shared_kb)
fds_after=$(fd_count)
growth=$((rss_after - rss_before))
e2e_note "shell RSS ${rss_before} kB -> ${rss_after} kB (+${growth} kB, of which shared memory +$((shared_after - shared_before)) kB); open files ${fds_before} -> ${fds_after}"
# For comparison only: bare WebKitWebViews put through the same steps on the
# same display (WebKitGTK 2.50 leaves a widget behind in each of them, which
# the shell releases when it closes a view).
webkit_growth=$("$E2E_WEBVIEW_CHURN" "$BROWSER_SITE/color/2f5d8a" 1000 2>/dev/null | tail -n 1) || true
e2e_note "bare WebKitWebViews, same 1,000 cycles: RSS +${webkit_growth:-?} kB"
# cairo's pool for images sent to the X server (one shared segment, used in
# 8 MB blocks) takes one more block now and then, when the X server lags
# behind the main webview's repaints: about 5 MB stays resident each time,
# however many views there were. It is shared with the X server and bounded
# by the segment, so the bound holds the shell's own memory, without it.
own_growth=$((growth - (shared_after - shared_before)))
((own_growth < 10240)) || e2e_fail "the shell's RSS grew by ${growth} kB over 1,000 cycles, ${own_growth} kB without the shared image pool"
# One descriptor kept per view would be a thousand more.
((fds_after - fds_before < 100)) || e2e_fail "the shell holds $((fds_after - fds_before)) more open files"
