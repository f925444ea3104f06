#!/usr/bin/env bash
# The built program's page scripts on a product page (a scenario runtime's
# dark page that reports what it sees to the runtime): the document flags and
# the bridge objects are there and the window mode has been given; the
# chrome script sends the sidebar appearance and the window-button geometry
# at start; a press in the header band moves the window; a press at the left
# edge asks for an edge resize; Ctrl+= zooms the page for real and shows the
# zoom control. Every chrome command the page sends is carried out: it is
# answered with null.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{"page": "chrome"}')
e2e_launch "$program"
e2e_wait_window 30

# Requests the page makes to /seen, as the runtime recorded them.
e2e_wait_event '^request /seen\?titlebar=true&glass=true&fullscreen=false&browser=function&external=function$' 20
e2e_note "the page has its flags, the window mode and the bridge objects"
# Every call the page makes over the bridge, with its answer, as the program
# traced it.
answered=' resolved null$'
e2e_wait_bridge_call "^desktop_set_sidebar_appearance .*$answered" 30
e2e_wait_bridge_call "^desktop_sync_traffic_lights .*$answered" 30
e2e_note "$(e2e_bridge_calls | grep -E '^desktop_(set_sidebar_appearance|sync_traffic_lights) ')"

geometry() { e2e_geometry; }

# A press 20 px below the top, away from the edges, dragged by (120, 70).
read -r x0 y0 width _ < <(geometry)
e2e_drag_window 400 20 120 70
e2e_wait_bridge_call "^shell_start_dragging .*$answered" 30
deadline=$(($(e2e_now_ms) + 20000))
while :; do
  read -r nx ny _ _ < <(geometry)
  ((nx - x0 - 120 <= 8 && x0 + 120 - nx <= 8 && ny - y0 - 70 <= 8 && y0 + 70 - ny <= 8)) && break
  (($(e2e_now_ms) < deadline)) ||
    e2e_fail "dragging the header band moved the window from $x0,$y0 to $nx,$ny, not by 120,70"
  sleep 0.1
done
e2e_note "dragging the header band moved the window from $x0,$y0 to $nx,$ny"

# A press 3 px inside the left edge asks for a West resize.
read -r x0 y0 _ _ < <(geometry)
xdotool mousemove $((x0 + 3)) $((y0 + 400)) click 1
e2e_wait_bridge_call "^desktop_begin_resize .*$answered" 30
e2e_note "$(e2e_bridge_calls | grep -E '^desktop_begin_resize ')"

# Ctrl+= zooms to 110 %: the shell applies it (the viewport narrows) and the
# zoom control shows at the top right, where the page's green was.
green="#178C57"
[[ $(e2e_pixel $((width - 100)) 22) == "$green" ]] ||
  e2e_fail "before any zoom the top right shows $(e2e_pixel $((width - 100)) 22), not the page"
e2e_activate
xdotool key --clearmodifiers ctrl+equal
e2e_wait_bridge_call "^shell_set_zoom .*$answered" 30
e2e_wait_event "^request /seen\\?innerWidth=$((width * 10 / 11))\$" 30
e2e_note "Ctrl+= zoomed the page: its viewport is $((width * 10 / 11)) CSS pixels wide"
# The control hides again 3.2 s after it shows; on a loaded machine one
# screenshot may take longer than that, so every try shows it afresh (Ctrl+0
# resets the zoom and shows the control too).
tries=0
while [[ $(e2e_pixel $((width - 100)) 22) == "$green" ]]; do
  ((++tries < 200)) || e2e_fail "no zoom control showed at the top right"
  xdotool key --clearmodifiers ctrl+0
done
e2e_note "the zoom control shows $(e2e_pixel $((width - 100)) 22) at the top right"

rejected=$(e2e_bridge_calls | grep -E '\} rejected ' || true)
[[ -z $rejected ]] || e2e_fail "the page had commands refused: $rejected"

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
