#!/usr/bin/env bash
# The built program on its startup page (the packaged runtime is missing, so
# the page shows the failure): dragging the heading or the status line moves
# the window by the distance dragged; a press at the window's edge, though
# the whole page is a drag region, resizes the window and never moves it;
# and a double-click on the page maximizes it.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{}' --without taskboard)
e2e_launch "$program"
e2e_wait_window 20
e2e_wait_text "启动失败：" 30 >/dev/null

geometry() { e2e_geometry; }

# Drags from (x, y) inside the window by (dx, dy), then waits for the window
# to stand (dx, dy) from where it was.
drag_and_check() {
  local x=$1 y=$2 dx=$3 dy=$4 what=$5 x0 y0 w h deadline nx ny
  read -r x0 y0 w h < <(geometry)
  e2e_drag_window "$x" "$y" "$dx" "$dy"
  deadline=$(($(e2e_now_ms) + 20000))
  while :; do
    read -r nx ny w h < <(geometry)
    ((nx - x0 - dx <= 8 && x0 + dx - nx <= 8 && ny - y0 - dy <= 8 && y0 + dy - ny <= 8)) && break
    (($(e2e_now_ms) < deadline)) ||
      e2e_fail "dragging $what moved the window from $x0,$y0 to $nx,$ny, not by $dx,$dy"
    sleep 0.1
  done
  e2e_note "dragging $what moved the window from $x0,$y0 to $nx,$ny"
}

read -r _ _ width height < <(geometry)
# The heading and the status line sit in the middle of the page.
drag_and_check $((width / 2)) $((height / 2 - 12)) 160 90 "the heading"
drag_and_check $((width / 2)) $((height / 2 + 18)) -110 -40 "the status line"

# 3 px inside the left edge, 50 px to the right: narrower by 50, the right
# side where it was; then the bottom edge 40 px up. No window move at all.
moves() { e2e_count_bridge_calls '^shell_start_dragging '; }
before=$(moves)
read -r x0 y0 width height < <(geometry)
e2e_edge_drag 3 $((height / 2)) 50 0
e2e_wait_geometry "$((x0 + 50)) $y0 $((width - 50)) $height" "the left edge dragged 50 px right"
e2e_edge_drag $((width / 2)) $((height - 3)) 0 -40
e2e_wait_geometry "$((x0 + 50)) $y0 $((width - 50)) $((height - 40))" "the bottom edge dragged 40 px up"
(($(moves) == before)) || e2e_fail "an edge press on the startup page also moved the window"

read -r x0 y0 width height < <(geometry)
xdotool mousemove $((x0 + width / 2)) $((y0 + height / 2))
xdotool click --repeat 2 --delay 80 1
tries=0
until xprop -id "$E2E_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; do
  ((++tries < 200)) || e2e_fail "a double-click on the startup page did not maximize the window"
  sleep 0.1
done
e2e_note "a double-click maximized the window"

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
