#!/usr/bin/env bash
# What a browser view may load: http and https only. Open and Navigate
# refuse other destinations; inside a view, navigations and server redirects
# to file:, data:, javascript:, blob:, about: and custom schemes go nowhere.
# Targets that could run report to the test site, so "went nowhere" is seen
# as "never ran", not only as "no load was reported".
source "$(dirname "$0")/lib.sh"
e2e_setup
browser_start

uri() { jq -rn --arg v "$1" '$v|@uri'; }

mkdir -p "$E2E_ROOT/www"
printf '<img src="%s/report?reached=file">\n' "$BROWSER_SITE" >"$E2E_ROOT/www/target.html"
declare -A targets=(
  [file]="file://$E2E_ROOT/www/target.html"
  [data]="data:text/html,$(uri "<img src=\"$BROWSER_SITE/report?reached=data\">")"
  [javascript]="javascript:void(new Image().src='$BROWSER_SITE/report?reached=javascript')"
  [blob]="blob:$BROWSER_SITE/5b1a8d3e-0000-4000-8000-000000000000"
  [about]="about:blank"
  [custom]="kestrimo-test://redirected"
  [deep-link]="kestrimo://auth/feishu/complete"
)

navigate() {
  browser_expect_ok "navigate to $1" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE$1" \
    '{action:"navigate", id:"browser-filter", url:$url}')")"
}
marker=0
wait_marker() {
  browser_wait_detail ".id == \"browser-filter\" and .loading == false and .url == \"$BROWSER_SITE/color/$1\"" 30
}

browser_expect_ok "open" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE/color/000000" \
  '{action:"open", id:"browser-filter", url:$url}')")"
wait_marker 000000

for name in "${!targets[@]}"; do
  out=$(browser_invoke "$(jq -cn --arg url "${targets[$name]}" '{action:"open", id:"browser-refused", url:$url}')")
  browser_expect_error "open on $name" "$out" "Only HTTP(S) browser destinations are supported"
  out=$(browser_invoke "$(jq -cn --arg url "${targets[$name]}" '{action:"navigate", id:"browser-filter", url:$url}')")
  browser_expect_error "navigate to $name" "$out" "Only HTTP(S) browser destinations are supported"
done
e2e_note "Open and Navigate refuse every destination that is not http(s)"
for name in "${!targets[@]}"; do
  # A server redirect: once its load has started, a marker page follows;
  # the redirect is answered long before.
  started=$(browser_count_details '.id == "browser-filter" and .loading')
  navigate "/redirect?to=$(uri "${targets[$name]}")"
  browser_wait_more '.id == "browser-filter" and .loading' "$started" 30
  marker=$((marker + 1))
  navigate "/color/$(printf '%06d' $marker)"
  wait_marker "$(printf '%06d' $marker)"
  e2e_note "$name: a server redirect to it went nowhere"
  # A navigation by the page's own script, which then goes on to a marker
  # page: only a page still there after the refused navigation gets there.
  # (A page that sets location to a javascript: URL runs its own script,
  # as any page may; that is no navigation.)
  [[ $name != javascript ]] || continue
  marker=$((marker + 1))
  navigate "/go?to=$(uri "${targets[$name]}")&then=$(uri "/color/$(printf '%06d' $marker)")"
  wait_marker "$(printf '%06d' $marker)"
  e2e_note "$name: the page's own navigation to it went nowhere"
done

if browser_runtime_log | grep -F "/report?reached="; then e2e_fail "a refused target ran"; fi
refused=$(browser_events | jq -c 'select(.id == "browser-filter" and (.url? // "http:" | test("^https?:") | not))')
[[ -z $refused ]] || e2e_fail "the view loaded refused targets: $refused"
e2e_note "no redirect or in-page navigation reached a refused target"
