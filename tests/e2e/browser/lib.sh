# shellcheck shell=bash
# Steps shared by the in-app browser's end-to-end tests, on top of
# ../lib.sh: a prefix with the browser scenario runtime, remote control of
# the product page, the page's kestrimo:browser events, views on the screen.
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
BROWSER_E2E=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BROWSER_PAGE="" BROWSER_SITE=""

# A prefix whose runtime is the browser scenario runtime, with the reference
# runtime's pvk/ for the browser test site. Prints the program's path.
browser_prefix() {
  local prefix=$E2E_ROOT/prefix
  local resources=$prefix/lib/kestrimo
  mkdir -p "$prefix/bin" "$resources/runtime" "$resources/taskboard"
  e2e_install_program "$prefix"
  cp "$BROWSER_E2E/supervisor.mjs" "$resources/supervisor.mjs"
  cp -r "$KESTRIMO_DIST/lib/kestrimo/pvk" "$resources/pvk"
  ln -s "$(command -v node)" "$resources/runtime/node"
  echo "$prefix/bin/kestrimo"
}

# Launches KESTRIMO on the scenario runtime and waits until its page polls
# for commands; sets BROWSER_PAGE (the product page's URL) and BROWSER_SITE
# (the test site's origin).
browser_start() {
  e2e_launch "$(browser_prefix)" "$@"
  e2e_wait_window 60
  e2e_wait_event '^page http://127\.0\.0\.1:' 30
  BROWSER_PAGE=$(jq -r .url "$(e2e_data_root)/desktop-runtime-ready.json")
  BROWSER_SITE=$(e2e_events | awk '$1 == "site" { print $2; exit }')
  [[ -n $BROWSER_SITE ]] || e2e_fail "the scenario runtime did not name its test site"
}

# Sends a command to the product page and prints its outcome, {"ok":…} or
# {"error":…}, waiting up to BROWSER_CONTROL_SECONDS (default 120) for it.
browser_control() {
  curl -sS --fail --max-time "${BROWSER_CONTROL_SECONDS:-120}" --data-binary "$1" "${BROWSER_PAGE}control" ||
    e2e_fail "the page did not carry out $1"
}

# Invokes desktop_browser with the request object `request` and prints the
# outcome.
browser_invoke() { browser_control "{\"invoke\":$1}"; }

# Runs `body` (an async function body; `invoke(request)` is in scope) in the
# product page and prints the outcome.
browser_eval() { browser_control "$(jq -cn --arg body "$1" '{eval: $body}')"; }

# Fails unless `outcome` is success (the call resolved with null).
browser_expect_ok() {
  local what=$1 outcome=$2
  [[ $outcome == '{"ok":null}' ]] || e2e_fail "$what: expected success, got $outcome"
}

# Fails unless `outcome` is a rejection with exactly `message`.
browser_expect_error() {
  local what=$1 outcome=$2 message=$3 got
  got=$(jq -r '.error // empty' <<<"$outcome")
  [[ $got == "$message" ]] || e2e_fail "$what: expected \"$message\", got $outcome"
}

# The kestrimo:browser details the page heard, one JSON object a line.
browser_events() { e2e_events | sed -n 's/^browser //p'; }

# Waits up to `seconds` for a detail matching the jq condition `filter`.
browser_wait_detail() {
  local filter=$1 seconds=$2 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until [[ -n $(browser_events | jq -c "select($filter)" 2>/dev/null) ]]; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "the page never heard a detail with $filter; it heard:
$(browser_events | tail -n 20)"
    sleep 0.1
  done
}

# How many details match `filter`.
browser_count_details() { browser_events | jq -c "select($1)" | wc -l; }

# Waits up to `seconds` until more than `count` details match `filter`.
browser_wait_more() {
  local filter=$1 count=$2 seconds=$3 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until (($(browser_count_details "$filter") > count)); do
    (($(e2e_now_ms) < deadline)) || e2e_fail "no further detail with $filter"
    sleep 0.1
  done
}

browser_runtime_log() { cat "$XDG_STATE_HOME/com.norvale.kestrimo/desktop-runtime.log" 2>/dev/null || true; }

# Waits up to `seconds` for the runtime log to show a request for `path`
# (a fixed string) on the test site.
browser_wait_request() {
  local path=$1 seconds=$2 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until browser_runtime_log | grep -Fq "browser-pages GET $path"; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "the test site never saw GET $path"
    sleep 0.1
  done
}

# The bounding rectangle "WIDTHxHEIGHT+X+Y" (device pixels, relative to the
# window's inside) of what shows exactly `colour` ("#RRGGBB") on the screen,
# followed by " partly" when some pixels inside it show something else.
browser_colour_rect() {
  local colour=$1 X Y WIDTH HEIGHT
  read -r X Y WIDTH HEIGHT < <(e2e_geometry)
  e2e_screenshot "${WIDTH}x${HEIGHT}+${X}+${Y}" |
    convert png:- -fill black +opaque "$colour" -fill white -opaque "$colour" -trim \
      -format '%wx%h%O %[fx:mean==1?1:0]' info: 2>/dev/null |
    awk '{ print $1 ($2 == 1 ? "" : " partly") }'
}

# Waits up to `seconds` for the colour to fill exactly the rectangle `rect`.
browser_wait_colour_rect() {
  local colour=$1 rect=$2 seconds=$3 deadline seen=""
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  while :; do
    seen=$(browser_colour_rect "$colour")
    [[ $seen == "$rect" ]] && return 0
    (($(e2e_now_ms) < deadline)) || e2e_fail "$colour fills ${seen:-nothing}, not $rect"
    sleep 0.2
  done
}

# The web processes WebKit runs for the KESTRIMO under test: WebKitWebProcess
# programs descending from it (inside the sandbox they sit below bwrap).
browser_web_processes() {
  local pid ancestor
  for pid in $(pgrep -x WebKitWebProces || true); do
    ancestor=$pid
    while ((ancestor > 1)); do
      ancestor=$(awk '{ print $4 }' "/proc/$ancestor/stat" 2>/dev/null || echo 1)
      if [[ $ancestor == "$E2E_APP" ]]; then
        echo "$pid"
        break
      fi
    done
  done
}
