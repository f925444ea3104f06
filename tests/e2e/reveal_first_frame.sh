#!/usr/bin/env bash
# The window's first frame on screen shows the runtime's page: from the
# moment the window is mapped, the middle of the window shows nothing but
# the page's colour (#178C57), never the sidebar material (the page not drawn
# yet) or the white startup page. Samples are taken as fast as ImageMagick
# reads the screen until the page has been seen on several of them.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{}')
e2e_launch "$program"
deadline=$(($(e2e_now_ms) + 60000))
E2E_WINDOW=""
# Polled without a pause: the first samples must come right after the map.
until [[ -n $E2E_WINDOW ]]; do
  (($(e2e_now_ms) < deadline)) || e2e_fail "the window did not appear within 60 s"
  kill -0 "$E2E_APP" 2>/dev/null || e2e_fail "KESTRIMO ended before its window appeared"
  E2E_WINDOW=$(e2e_visible_window)
done
mapped=$(e2e_now_ms)

# Four neighbouring pixels in the middle of the window: an X server's root
# pattern behind a window not drawn at all alternates black and white, the
# startup page is white in all four.
strip() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
  import -window root -crop "4x1+$((X + WIDTH / 2))+$((Y + HEIGHT / 2))" -depth 8 txt:- 2>/dev/null |
    grep -Eo '#[0-9A-F]{6}' | paste -sd' ' -
}
page="#178C57 #178C57 #178C57 #178C57"
seen=0 samples=0
while ((seen < 5)); do
  colours=$(strip)
  samples=$((samples + 1))
  case $colours in
    "$page") seen=$((seen + 1)) ;;
    *"#E9E9EB"* | *"#F4F4F5"*) e2e_fail "sample $samples after the map showed the sidebar material: $colours" ;;
    "#FFFFFF #FFFFFF #FFFFFF #FFFFFF") e2e_fail "sample $samples after the map showed the white startup page" ;;
    *) ((seen == 0)) || e2e_fail "the page was shown, then sample $samples showed $colours" ;;
  esac
  (($(e2e_now_ms) - mapped < 30000)) || e2e_fail "the page never showed; last: $colours"
done
e2e_note "$samples samples from the map on; the page's colour on the first one it was seen on"
e2e_wait_event '^request /seen\?from=page$' 20

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
