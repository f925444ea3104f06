#!/usr/bin/env bash
# Where a shown view lands on the screen: the page's rectangle times
# r = (window width in device pixels / scale factor) / viewportWidth.
# Usage: placement.sh 1|2 (the GDK scale factor). Scale 1 runs on X11 and on
# Wayland (E2E_DISPLAY), scale 2 on X11 (GDK_SCALE on a large screen).
source "$(dirname "$0")/lib.sh"
scale=${1:?usage: placement.sh SCALE}
((scale == 1)) || export E2E_SCREEN=3840x2160x24
e2e_setup
GDK_SCALE=$scale browser_start

colour="#AA3355"
browser_expect_ok "open" "$(browser_invoke "$(jq -cn --arg url "$BROWSER_SITE/color/aa3355" \
  '{action:"open", id:"browser-placed", url:$url}')")"
browser_wait_detail ".id == \"browser-placed\" and .loading == false" 30

# Make the window's inside 1600 points wide (1600 × scale device pixels).
inner_width() { browser_eval 'return window.innerWidth;' | jq -r .ok; }
read -r _ _ WIDTH HEIGHT < <(e2e_geometry)
e2e_window_resize $((WIDTH + (1600 - $(inner_width)) * scale)) "$HEIGHT"
tries=0
until (($(inner_width) == 1600)); do
  ((++tries < 100)) || e2e_fail "the window's inside stays $(inner_width) points wide"
  sleep 0.1
done
# "WxH+X+Y" in device pixels for a rectangle in points, from the window's
# inside (the window has no frame of its own: its inside starts at its origin).
device_rect() {
  local x=$1 y=$2 w=$3 h=$4
  printf '%dx%d+%d+%d' $((w * scale)) $((h * scale)) $((x * scale)) $((y * scale))
}
bounds() {
  browser_invoke "$(jq -cn --argjson vw "$1" --argjson visible "$2" \
    '{action:"bounds", id:"browser-placed", x:100, y:50, width:400, height:300, viewportWidth:$vw, visible:$visible}')"
}

browser_expect_ok "bounds at 800" "$(bounds 800 true)"
browser_wait_colour_rect "$colour" "$(device_rect 200 100 800 600)" 30
e2e_note "viewportWidth 800 in a 1600-point window: r = 2, the view fills $(device_rect 200 100 800 600)"

browser_expect_ok "bounds at 1000" "$(bounds 1000 true)"
browser_wait_colour_rect "$colour" "$(device_rect 160 80 640 480)" 30
e2e_note "viewportWidth 1000: r = 1.6, the view fills $(device_rect 160 80 640 480)"

browser_expect_ok "hide" "$(bounds 0 false)"
tries=0
until [[ $(browser_colour_rect "$colour") == 1x1-1-1* ]]; do
  ((++tries < 150)) || e2e_fail "the hidden view still shows at $(browser_colour_rect "$colour")"
  sleep 0.2
done
browser_expect_ok "show again" "$(bounds 1000 true)"
browser_wait_colour_rect "$colour" "$(device_rect 160 80 640 480)" 30
e2e_note "a hidden view leaves the screen and comes back where it was"
# Hidden, then shown at another rectangle: placed and sized anew.
browser_expect_ok "hide again" "$(bounds 0 false)"
browser_expect_ok "show elsewhere" "$(bounds 800 true)"
browser_wait_colour_rect "$colour" "$(device_rect 200 100 800 600)" 30
e2e_note "a view hidden and shown at a new rectangle takes the new place and size"
