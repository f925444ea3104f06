# shellcheck shell=bash
# WebDriver steps for the end-to-end tests (after lib.sh): WebKitWebDriver on
# a free port of the test's own, sessions that launch KESTRIMO through it,
# and the W3C WebDriver commands the tests use, spoken with curl. JSON is
# read with the system's Node.js.

WD_PORT="" WD_DRIVER="" WD_SESSION="" WD_STATUS="" WD_BODY=""

# A TCP port nobody listens on right now.
wd_free_port() {
  node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}

# Field `path` ("value.sessionId") of the JSON text on standard input, as
# text (strings bare, anything else as JSON); empty when absent.
wd_field() {
  node -e '
    let text = ""; process.stdin.on("data", (d) => (text += d)).on("end", () => {
      let value; try { value = JSON.parse(text); } catch { process.exit(0); }
      for (const key of process.argv[1].split(".")) value = value?.[key];
      if (value !== undefined) console.log(typeof value === "string" ? value : JSON.stringify(value));
    });' "$1"
}

wd_start_driver() {
  WD_PORT=$(wd_free_port)
  WebKitWebDriver --port="$WD_PORT" >>"$E2E_ROOT/webdriver.log" 2>&1 &
  WD_DRIVER=$!
  E2E_HELPERS+=("$WD_DRIVER")
  local deadline=$(($(e2e_now_ms) + 30000))
  until curl -s "http://127.0.0.1:$WD_PORT/status" | grep -q '"ready"'; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "WebKitWebDriver did not answer on port $WD_PORT"
    sleep 0.1
  done
}

# wd METHOD PATH [JSON]: one command; sets WD_STATUS (the HTTP status) and
# WD_BODY (the answer's text).
wd() {
  local method=$1 path=$2 body=${3:-}
  local out=$E2E_ROOT/wd-answer.json
  local data=()
  [[ -n $body ]] && data=(-H 'Content-Type: application/json' --data-binary "$body")
  WD_STATUS=$(curl -s -o "$out" -w '%{http_code}' -X "$method" "${data[@]}" "http://127.0.0.1:$WD_PORT$path")
  WD_BODY=$(cat "$out" 2>/dev/null || true)
}

# A new session whose browser is `program` with the JSON array `args`; sets
# WD_STATUS, WD_BODY and, on success, WD_SESSION.
wd_new_session() {
  local program=$1 args=$2
  wd POST /session "{\"capabilities\": {\"alwaysMatch\": {\"webkitgtk:browserOptions\":
    {\"binary\": \"$program\", \"args\": $args}}}}"
  WD_SESSION=$(wd_field value.sessionId <<<"$WD_BODY")
}

# wd_value METHOD PATH [JSON]: prints the command's "value"; an error answer
# fails the test.
wd_value() {
  wd "$@"
  [[ $WD_STATUS == 200 ]] || e2e_fail "WebDriver $1 $2 answered $WD_STATUS: $WD_BODY"
  wd_field value <<<"$WD_BODY"
}

# The KESTRIMO the driver started (its child), or nothing.
wd_program_pid() { pgrep -P "$WD_DRIVER" -x kestrimo 2>/dev/null | head -n 1 || true; }
