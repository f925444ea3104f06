#!/usr/bin/env bash
# desktop_browser through the real bridge, read back from the product page's
# kestrimo:browser events and the test site's request log: a second Open
# keeps the first page, refused destinations, a mailto link in a view that
# is not followed, views that do not exist, Close then Open, and callers
# that are not the product page.
source "$(dirname "$0")/lib.sh"
e2e_setup
browser_start

first=$BROWSER_SITE/color/2f5d8a
second=$BROWSER_SITE/color/aa3355
request() { jq -cn "$@"; }

out=$(browser_invoke "$(request --arg url "$first" '{action:"open", id:"browser-one", url:$url}')")
browser_expect_ok "open" "$out"
browser_wait_detail ".id == \"browser-one\" and .loading == false and .url == \"$first\"" 30
e2e_note "Open loads the view and its page load reaches the product page"

out=$(browser_invoke "$(request --arg url "$second" '{action:"open", id:"browser-one", url:$url}')")
browser_expect_ok "second open" "$out"
out=$(browser_invoke '{"action":"open","id":"browser-one","url":"not a url"}')
browser_expect_ok "open of an open view with a bad URL" "$out"
# A reload shows what the view holds: still the first page.
loads=$(browser_count_details ".id == \"browser-one\" and .loading == false and .url == \"$first\"")
browser_expect_ok "reload" "$(browser_invoke '{"action":"reload","id":"browser-one"}')"
browser_wait_more ".id == \"browser-one\" and .loading == false and .url == \"$first\"" "$loads" 30
if browser_runtime_log | grep -Fq "GET /color/aa3355"; then e2e_fail "the second Open loaded its URL"; fi
e2e_note "a second Open keeps the first page, also with a bad URL"

out=$(browser_invoke '{"action":"navigate","id":"browser-one","url":"mailto:someone@example.com"}')
browser_expect_error "navigate to mailto" "$out" "Only HTTP(S) browser destinations are supported"
e2e_note "Navigate to mailto: is refused with the destination message"

# Place the links page on screen and click its mail link (the second of
# seven equal blocks), then the first (an ordinary page).
browser_expect_ok "navigate" "$(browser_invoke "$(request --arg url "$BROWSER_SITE/links" '{action:"navigate", id:"browser-one", url:$url}')")"
browser_wait_detail ".id == \"browser-one\" and .loading == false and .url == \"$BROWSER_SITE/links\"" 30
browser_expect_ok "bounds" "$(browser_eval 'return invoke({action: "bounds", id: "browser-one",
  x: 300, y: 100, width: 700, height: 700, viewportWidth: window.innerWidth, visible: true});')"
e2e_wait_pixel 400 150 "#2F5D8A" 20
e2e_wait_pixel 400 250 "#3F7A4F" 20
xdotool mousemove --window "$E2E_WINDOW" 400 250 click 1
xdotool mousemove --window "$E2E_WINDOW" 400 150 click 1
browser_wait_detail ".id == \"browser-one\" and .loading == false and .url == \"$BROWSER_SITE/color/3f7a4f\"" 30
[[ $(browser_count_details '.url? // "" | startswith("mailto:")') -eq 0 ]] ||
  e2e_fail "the view reported a load of the mail link"
e2e_note "a mailto link in the view is not followed; an ordinary link is"

for action in navigate bounds back forward reload stop; do
  out=$(browser_invoke "$(request --arg action "$action" \
    '{action:$action, id:"browser-never-opened", url:"javascript:alert(1)", x:-1, y:0, width:1, height:1, viewportWidth:0, visible:true}')")
  browser_expect_error "$action of a missing view" "$out" "Browser view is closed"
done
browser_expect_ok "close of a missing view" "$(browser_invoke '{"action":"close","id":"browser-never-opened"}')"
e2e_note "a view that does not exist answers \"Browser view is closed\", except Close"

browser_expect_ok "close" "$(browser_invoke '{"action":"close","id":"browser-one"}')"
browser_expect_error "reload after close" "$(browser_invoke '{"action":"reload","id":"browser-one"}')" \
  "Browser view is closed"
browser_expect_ok "open after close" \
  "$(browser_invoke "$(request --arg url "$second" '{action:"open", id:"browser-one", url:$url}')")"
browser_wait_detail ".id == \"browser-one\" and .loading == false and .url == \"$second\"" 30
e2e_note "after Close, Open makes a new view on the new URL"

out=$(browser_invoke '{"action":"open","id":"no-prefix","url":"ftp://x"}')
browser_expect_error "bad identity" "$out" "Invalid browser identity"

# The same page under the loopback host name is no product page: the
# bridge's policy refuses its call before the browser command sees it (the
# command's own caller check stands behind that), and no view is made.
port=${BROWSER_PAGE#http://127.0.0.1:}
port=${port%/}
browser_eval "setTimeout(() => { location.href = 'http://localhost:$port/'; }, 50); return null;" >/dev/null
e2e_wait_event "^page http://localhost:$port/" 30
out=$(browser_invoke "$(request --arg url "$first" '{action:"open", id:"browser-two", url:$url}')")
browser_expect_error "open from localhost" "$out" 'command `desktop_browser` is not allowed on this page'
e2e_note "a page at localhost is refused: $(jq -r .error <<<"$out")"
browser_eval "setTimeout(() => { location.href = '${BROWSER_PAGE}?again'; }, 50); return null;" >/dev/null
e2e_wait_event "^page http://127\.0\.0\.1:$port/\?again" 30
browser_expect_error "the refused view" "$(browser_invoke '{"action":"reload","id":"browser-two"}')" \
  "Browser view is closed"

# A view showing a page on 127.0.0.1 (like the product page) gets no bridge
# and none of the page scripts.
browser_expect_ok "open probe" \
  "$(browser_invoke "$(request --arg url "$BROWSER_SITE/probe" '{action:"open", id:"browser-probe", url:$url}')")"
browser_wait_request "/report?what=globals" 30
globals=$(browser_runtime_log | grep -o 'what=globals&outcome=[^ ]*' | tail -n 1)
globals=$(node -e 'console.log(new URLSearchParams(process.argv[1]).get("outcome"))' "$globals")
[[ $(jq -c '[length, ([.[]] | unique)]' <<<"$globals") == '[7,["undefined"]]' ]] ||
  e2e_fail "a browser view sees desktop objects or flags: $globals"
e2e_note "a browser view sees none of the desktop's page objects or document flags: $globals"
