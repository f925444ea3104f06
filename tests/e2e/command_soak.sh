#!/usr/bin/env bash
# A soak of the command bridge: the built program with the reference runtime,
# driven over WebDriver, answers 100,000 commands sent by its product page
# (window-button geometry valid and out of range, page zoom valid and out of
# range, a call with an argument missing, an unknown command), every one of
# them with the answer it should get. The shell's resident memory and open
# file descriptors are read from /proc after a warm-up of 10,000 calls and
# after the other 90,000; they must not grow beyond a small bound:
#   memory: 6 MiB. An Invocation carries the command, its arguments, the
#     page's address and a webview handle, well over 70 bytes; keeping any
#     of that per call would add more than 6 MiB over 90,000 calls, while the
#     allocator's and GTK's caches move by a few MiB at most.
#   descriptors: 2. A leak per call would show as thousands.
# Prints "soak: …" lines with the numbers.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/webdriver.sh"
e2e_setup
wd_start_driver
program=$KESTRIMO_DIST/bin/kestrimo
total=${KESTRIMO_SOAK_CALLS:-100000}
batch=10000

wd_new_session "$program" '["--automation"]'
[[ $WD_STATUS == 200 && -n $WD_SESSION ]] || e2e_fail "no session: HTTP $WD_STATUS $WD_BODY"
E2E_APP=$(wd_program_pid)
[[ -n $E2E_APP ]] || e2e_fail "the driver has no KESTRIMO child"
deadline=$(($(e2e_now_ms) + 60000))
until [[ $(wd_value GET "/session/$WD_SESSION/url") =~ ^http://127\.0\.0\.1:[0-9]+/ ]]; do
  (($(e2e_now_ms) < deadline)) || e2e_fail "the session never saw the product page"
  sleep 0.2
done
deadline=$(($(e2e_now_ms) + 60000))
until [[ $(wd_value POST "/session/$WD_SESSION/execute/sync" \
  '{"script": "return typeof window.__kestrimoIpc?.invoke", "args": []}') == function ]]; do
  (($(e2e_now_ms) < deadline)) || e2e_fail "the product page never got the command bridge"
  sleep 0.2
done
wd_value POST "/session/$WD_SESSION/timeouts" '{"script": 600000}' >/dev/null

# Runs `count` calls from the page, 64 at a time, cycling through the cases;
# answers with the counts and the first few unexpected answers.
read -r -d '' soak_script <<'JS' || true
const [count, done] = arguments;
const cases = [
  { command: "desktop_sync_traffic_lights", args: { x: 28, y: 22, spacing: 23 }, ok: true },
  { command: "desktop_sync_traffic_lights", args: { x: 30.5, y: 24, spacing: 24 }, ok: true },
  { command: "desktop_sync_traffic_lights", args: { x: 500, y: 22, spacing: 23 }, error: "invalid traffic-light geometry" },
  { command: "desktop_sync_traffic_lights", args: { x: 28, y: 22 }, error: "spacing" },
  { command: "shell_set_zoom", args: { label: "main", value: 1 }, ok: true },
  { command: "shell_set_zoom", args: { label: "main", value: 3 }, error: "from 0.5 to 2.0" },
  { command: "desktop_soak_unknown", args: {}, error: "unknown command `desktop_soak_unknown`" },
];
const tally = { answered: 0, resolved: 0, rejected: 0, unexpected: [] };
const note = (what) => { if (tally.unexpected.length < 5) tally.unexpected.push(what); };
let next = 0;
async function worker() {
  while (next < count) {
    const c = cases[next++ % cases.length];
    try {
      const value = await window.__kestrimoIpc.invoke(c.command, c.args);
      tally.resolved++;
      if (!c.ok || value !== null) note(`${c.command} resolved ${JSON.stringify(value)}`);
    } catch (message) {
      tally.rejected++;
      if (c.ok || !String(message).includes(c.error)) note(`${c.command} rejected ${message}`);
    }
    tally.answered++;
  }
}
Promise.all(Array.from({ length: 64 }, worker)).then(() => done(tally), (e) => done({ error: String(e) }));
JS
script_json=$(node -e 'console.log(JSON.stringify(process.argv[1]))' "$soak_script")

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$E2E_APP/status"; }
fds() { find "/proc/$E2E_APP/fd" -mindepth 1 -maxdepth 1 | wc -l; }

run_batch() {
  local tally
  tally=$(wd_value POST "/session/$WD_SESSION/execute/async" "{\"script\": $script_json, \"args\": [$1]}")
  node -e '
    const t = JSON.parse(process.argv[1]), n = Number(process.argv[2]);
    if (t.error || t.answered !== n || t.unexpected.length) { console.error(JSON.stringify(t)); process.exit(1); }' \
    "$tally" "$1" || e2e_fail "batch of $1 calls: $tally"
  rejected=$(($(wd_field rejected <<<"$tally") + ${rejected:-0}))
}

e2e_note "before: RSS $(rss_kib) KiB, $(fds) descriptors"
started=$(e2e_now_ms)
run_batch "$batch"
rss_warm=$(rss_kib) fds_warm=$(fds)
e2e_note "after the warm-up of $batch calls: RSS $rss_warm KiB, $fds_warm descriptors"
for ((sent = batch; sent < total; sent += batch)); do run_batch "$batch"; done
rss_end=$(rss_kib) fds_end=$(fds)
seconds=$(( ($(e2e_now_ms) - started) / 1000 ))
echo "soak: $total calls answered in ${seconds}s ($rejected refused as expected)"
echo "soak: after warm-up RSS ${rss_warm} KiB, fds ${fds_warm}; after $total calls RSS ${rss_end} KiB, fds ${fds_end}"
((rss_end - rss_warm <= 6 * 1024)) || e2e_fail "the shell's memory grew by $((rss_end - rss_warm)) KiB"
((fds_end - fds_warm <= 2)) || e2e_fail "the shell's descriptors grew from $fds_warm to $fds_end"

wd DELETE "/session/$WD_SESSION"
[[ $WD_STATUS == 200 ]] || e2e_fail "deleting the session answered $WD_STATUS: $WD_BODY"
e2e_wait_gone "$E2E_APP" 30
E2E_APP=""
