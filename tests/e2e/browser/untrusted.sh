#!/usr/bin/env bash
# A browser view holds an untrusted page: it does not take the keyboard
# focus when it is made, its permission requests are denied, its downloads
# never start, and when its web process dies the product page hears the load
# end and can still close the view.
source "$(dirname "$0")/lib.sh"
e2e_setup
browser_start

# Waits up to 30 s until the product page's document.hasFocus() is `want`.
wait_page_focus() {
  local want=$1 tries=0
  until [[ $(browser_eval 'return document.hasFocus();' | jq -r .ok) == "$want" ]]; do
    ((++tries < 150)) || e2e_fail "the product page's focus never became $want"
    sleep 0.2
  done
}
wait_page_focus true

before=$(browser_web_processes | sort)
browser_expect_ok "open" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE/permissions" \
  '{action:"open", id:"browser-untrusted", url:$url}')")"
browser_expect_ok "bounds" "$(browser_eval 'return invoke({action: "bounds", id: "browser-untrusted",
  x: 200, y: 100, width: 600, height: 400, viewportWidth: window.innerWidth, visible: true});')"
for what in geolocation notifications camera microphone; do browser_wait_request "/report?what=$what&" 30; done
e2e_wait_pixel 500 300 "#2F5D8A" 20
[[ $(browser_eval 'return document.hasFocus();' | jq -r .ok) == true ]] ||
  e2e_fail "the new view took the keyboard focus from the product page"
# Pointer lock and notifications need a user gesture: a real click asks again.
xdotool mousemove --window "$E2E_WINDOW" 500 300 click 1
wait_page_focus false
e2e_note "the view does not take the focus when it is made and shown, only when clicked"
browser_wait_request "/report?what=pointer-lock&" 30
report_log=$(browser_runtime_log | grep -o 'what=[a-z-]*&outcome=[^ ]*')
printf '%s\n' "$report_log" >&2
if grep -v 'outcome=denied' <<<"$report_log"; then e2e_fail "a permission was granted"; fi
e2e_note "geolocation, notifications, camera, microphone and pointer lock are denied"

downloads=$(xdg-user-dir DOWNLOAD 2>/dev/null || echo "$HOME/Downloads")
browser_expect_ok "navigate to the download" "$(browser_invoke "$(jq -cn \
  --arg url "$BROWSER_SITE/download?name=kestrimo-test-download-by-navigation" \
  '{action:"navigate", id:"browser-untrusted", url:$url}')")"
browser_wait_request "/download?name=kestrimo-test-download-by-navigation 200" 30
# The link with a download attribute, from the index page (sixth and seventh
# of seven blocks fill y 443..500 of the 400-point-high view).
browser_expect_ok "navigate to the index" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE/" \
  '{action:"navigate", id:"browser-untrusted", url:$url}')")"
browser_wait_detail ".id == \"browser-untrusted\" and .loading == false and .url == \"$BROWSER_SITE/\"" 30
xdotool mousemove --window "$E2E_WINDOW" 500 480 click 1
browser_wait_request "/download?name=kestrimo-test-download-by-attribute 200" 30
# A download the product page starts the same way (its own navigation to an
# attachment; the main webview saves downloads) is the clock: once its file
# is there, one the view had started before it would be there too. The page
# navigates once it has answered this call, and stays: the answer is a
# download.
browser_eval "setTimeout(() => { location.href = '/control-download'; }, 300); return null;" >/dev/null
tries=0
until [[ -n $(find "$HOME" "$downloads" -name 'kestrimo-control-download*' 2>/dev/null) ]]; do
  ((++tries < 300)) || e2e_fail "the product page's own download never landed"
  sleep 0.1
done
found=$(find "$HOME" "$downloads" -name "kestrimo-test-download*" 2>/dev/null || true)
[[ -z $found ]] || e2e_fail "a download was saved: $found"
e2e_note "neither download was started"

# The view's own web process: the one that appeared with it.
after=$(browser_web_processes | sort)
view_process=$(comm -13 <(echo "$before") <(echo "$after") | head -n 1)
[[ -n $view_process ]] || e2e_fail "no web process of its own for the view"
finished=$(browser_count_details '.id == "browser-untrusted" and .loading == false')
kill -KILL "$view_process"
browser_wait_more '.id == "browser-untrusted" and .loading == false' "$finished" 30
e2e_note "the product page hears the load end when the view's web process dies"
browser_expect_ok "close the crashed view" "$(browser_invoke '{"action":"close","id":"browser-untrusted"}')"
browser_expect_error "after close" "$(browser_invoke '{"action":"reload","id":"browser-untrusted"}')" \
  "Browser view is closed"
[[ $(browser_eval 'return document.title;' | jq -r .ok) == "Browser scenario" ]] ||
  e2e_fail "the product page did not survive"
e2e_note "the crashed view closes; the product page lives on"
