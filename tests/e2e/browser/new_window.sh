#!/usr/bin/env bash
# New-window requests from a page in a browser view, made by real clicks:
# a web target becomes a New tab detail and no window; a mailto target
# produces nothing at all.
source "$(dirname "$0")/lib.sh"
e2e_setup
browser_start

toplevels() { xdotool search --onlyvisible --pid "$E2E_APP" '' 2>/dev/null | wc -l; }

browser_expect_ok "open" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE/popups" \
  '{action:"open", id:"browser-popups", url:$url}')")"
browser_wait_detail ".id == \"browser-popups\" and .loading == false and .url == \"$BROWSER_SITE/popups\"" 30
# Four equal blocks, 100 px each: https link with a target, window.open to
# https, window.open to mailto, mailto link with a target.
browser_expect_ok "bounds" "$(browser_eval 'return invoke({action: "bounds", id: "browser-popups",
  x: 200, y: 100, width: 600, height: 400, viewportWidth: window.innerWidth, visible: true});')"
e2e_wait_pixel 250 150 "#2F5D8A" 20
windows=$(toplevels)

click() { xdotool mousemove --window "$E2E_WINDOW" 500 "$1" click 1; }

click 150
browser_wait_detail '.id == "browser-popups" and .newTab == "https://example.com/from-link"' 20
click 250
browser_wait_detail '.id == "browser-popups" and .newTab == "https://example.org/from-script?q=1"' 20
e2e_note "a link with a target and window.open to https each give a New tab detail"

# The mailto requests, then one more web request as a marker: every detail
# before the marker has been heard once it arrives.
click 350
click 450
click 150
browser_wait_more '.newTab == "https://example.com/from-link"' 1 20
[[ $(browser_count_details 'has("newTab")') -eq 3 ]] ||
  e2e_fail "mailto new windows produced details: $(browser_events | jq -c 'select(has("newTab"))')"
[[ $(browser_count_details '.url? // "" | startswith("mailto:")') -eq 0 ]] ||
  e2e_fail "a mailto target was loaded"
e2e_note "mailto new windows produce nothing"

(($(toplevels) == windows)) || e2e_fail "a new window appeared ($windows before, $(toplevels) after)"
[[ $(browser_count_details '.url? // "" | startswith("https://example.")') -eq 0 ]] ||
  e2e_fail "a target was loaded in the view"
e2e_note "no new window and no navigation of the view"
