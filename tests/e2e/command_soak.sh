#!/usr/bin/env bash
# A soak of the command bridge: the built program with the reference runtime,
# driven over WebDriver, answers 160,000 commands sent by its product page
# (window-button geometry valid and out of range, page zoom valid and out of
# range, a call with an argument missing, an unknown command), every one of
# them with the answer it should get. The shell's resident memory and open
# file descriptors are read from /proc after every 2,000 calls.
# The memory rises over the first tens of thousands of calls and then saws
# up and down by up to 10 MiB in cycles of up to 40,000 calls (the
# allocator, GTK's caches, the garbage collector of the JavaScript values
# the answers are made in); a leak lifts the bottom of the saw steadily. So
# the lowest of the readings from 40 to 80 thousand calls is compared with
# the lowest of the last 40 thousand (of 160,000): each window spans a whole
# cycle, and the memory may grow by 4 MiB at most between them. Keeping an
# Invocation (command, arguments, the page's address, a webview handle: well
# over 84 bytes) per call would add more than 6 MiB over the 80,000 calls
# between the windows. The memory compared is the shell's own (VmRSS less
# RssShmem): cairo's pool for the images it sends to the X server, shared
# with it, takes one more 8 MB block now and then when the X server lags
# behind the repaints, and about 5 MB of it stays resident from then on,
# however many calls follow.
# Descriptors may grow by 2 at most; a leak per call would show thousands.
# Prints "soak: …" lines with the numbers.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/webdriver.sh"
e2e_setup
wd_start_driver
program=$KESTRIMO_DIST/bin/kestrimo
total=${KESTRIMO_SOAK_CALLS:-160000}
batch=2000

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

status_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$E2E_APP/status"; }
rss_kib() { status_kib VmRSS; }
# Resident memory of the shell's own: without the shared memory.
own_kib() { echo $(($(status_kib VmRSS) - $(status_kib RssShmem))); }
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

# WebKit's memory pressure monitor opens its files (/proc/meminfo, the
# cgroup's memory files: 7 descriptors) a few seconds into a run, once and
# for good; the descriptors are counted from then on, so that only what the
# calls themselves leave open counts.
memory_monitor_deadline=$(($(e2e_now_ms) + 30000))
until find "/proc/$E2E_APP/fd" -mindepth 1 -maxdepth 1 -lname /proc/meminfo | grep -q .; do
  (($(e2e_now_ms) < memory_monitor_deadline)) || { e2e_note "WebKit's memory monitor opened no files"; break; }
  sleep 0.2
done
rss_before=$(rss_kib) own_before=$(own_kib) fds_before=$(fds)
e2e_note "before: RSS $rss_before KiB (own $own_before KiB), $fds_before descriptors"
started=$(e2e_now_ms)
readings=()
for ((sent = 0; sent < total; sent += batch)); do
  run_batch "$batch"
  readings+=("$(own_kib)")
  if (((sent + batch) % 10000 == 0)); then
    e2e_note "$((sent + batch)) calls: RSS $(rss_kib) KiB, of which shared $(status_kib RssShmem) KiB; $(fds) descriptors"
  fi
done
fds_end=$(fds)
seconds=$(( ($(e2e_now_ms) - started) / 1000 ))
lowest() { printf '%s\n' "$@" | sort -n | head -n 1; }
# readings[i] was taken after (i + 1) * 2,000 calls.
count=${#readings[@]}
((count >= 80)) || e2e_fail "the soak needs at least 160,000 calls for its comparison"
settled=$(lowest "${readings[@]:19:20}")
final=$(lowest "${readings[@]:count-20:20}")
echo "soak: $total calls answered in ${seconds}s ($rejected refused as expected)"
echo "soak: RSS before ${rss_before} KiB, after $(rss_kib) KiB; own memory before ${own_before} KiB, after each 2,000 calls: ${readings[*]} KiB"
echo "soak: lowest own memory from 40k to 80k calls ${settled} KiB, over the last 40k ${final} KiB; descriptors ${fds_before} before, ${fds_end} after"
((final - settled <= 4 * 1024)) || e2e_fail "the shell's own memory grew by $((final - settled)) KiB"
((fds_end - fds_before <= 2)) || e2e_fail "the shell's descriptors grew from $fds_before to $fds_end"

wd DELETE "/session/$WD_SESSION"
[[ $WD_STATUS == 200 ]] || e2e_fail "deleting the session answered $WD_STATUS: $WD_BODY"
e2e_wait_gone "$E2E_APP" 30
E2E_APP=""
