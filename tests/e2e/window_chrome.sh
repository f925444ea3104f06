#!/usr/bin/env bash
# The built program's window chrome, driven by its chrome page script, on a
# scenario page that gives the window buttons an anchor at (80, 30), leaves a
# transparent rail for the sidebar material and has a theme switch; the
# program traces every bridge call it answers. Usage: window_chrome.sh <case>
#   buttons          the buttons sit where the page's anchor is, and stay
#                    there when the window is resized
#   edge-resize      dragging the left edge shrinks the window from the left,
#                    dragging the top edge up grows it, never below 1024×680
#   close            the close button ends KESTRIMO and its runtime
#   minimize-maximize  the minimise and maximise buttons do what they say
#   appearance       the theme switch turns material and buttons dark at once
#   header-link      a press on a link in the header band stays with the page
#   drag-region-edge the page's drag region moves the window, but pressed at
#                    the window's edge it resizes the window and never moves it
#   header-drag      a drag in the header band moves the window by as much
#   menu             F10 opens the menu on the window's top-left corner, light
#                    or dark with the window, and Escape closes it
#   fullscreen       after full screen the buttons are back at the anchor and
#                    the page has published their place again
# All but minimize-maximize run on X11 and on Wayland under sway; it runs
# on X11 and on Wayland under mutter (E2E_DISPLAY).
source "$(dirname "$0")/lib.sh"
e2e_setup

readonly CLOSE_LIGHT="#FF5F57" MINIMIZE_LIGHT="#FEBC2E" MAXIMIZE_LIGHT="#28C840" CLOSE_DARK="#E0483E"
# Under mutter the window is found by its close button, a disc at (80, 30).
if e2e_on_mutter; then e2e_wlm_mark "$CLOSE_LIGHT" 80 30; fi

program=$(e2e_prefix '{"page": "window-chrome"}')
e2e_launch "$program"
e2e_wait_window 30
answered() { echo "^$1 .*\\} resolved "; }
e2e_wait_bridge_call "$(answered desktop_sync_traffic_lights)" 30

geometry() { e2e_geometry; }
wait_geometry() { e2e_wait_geometry "$@"; }

# Points a little above each button's centre, off its symbol.
buttons_at_anchor() {
  e2e_wait_pixel 80 25 "$CLOSE_LIGHT" 20
  e2e_wait_pixel 103 25 "$MINIMIZE_LIGHT" 20
  e2e_wait_pixel 126 25 "$MAXIMIZE_LIGHT" 20
}

click_at() { e2e_click_at "$@"; }

case ${1:?which case} in
  buttons)
    buttons_at_anchor
    # Between the buttons and below them, the page's transparent rail.
    [[ $(e2e_pixel 91 30) != "$CLOSE_LIGHT" && $(e2e_pixel 80 45) != "$CLOSE_LIGHT" ]] ||
      e2e_fail "the close button is larger than it should be"
    read -r x0 y0 _ _ < <(geometry)
    e2e_window_resize 1200 760
    wait_geometry "$x0 $y0 1200 760" "resized"
    buttons_at_anchor
    e2e_note "the buttons stay at the anchor after a resize"
    ;;

  edge-resize)
    e2e_window_move 200 120
    wait_geometry "200 120 1440 900" "moved"
    # 3 px inside the left edge, 50 px to the right: narrower by 50, the
    # right side where it was.
    e2e_edge_drag 3 450 50 0
    wait_geometry "250 120 1390 900" "left edge dragged 50 px right"
    # The top edge 40 px up: taller by 40, the bottom where it was.
    e2e_edge_drag 600 3 0 -40
    wait_geometry "250 80 1390 940" "top edge dragged 40 px up"
    # Far past the minimum: 1024 × 680 and no less, the opposite sides fixed.
    # On Wayland the compositor enforces the minimum the client asks for,
    # which is the visible window's (xdg_toplevel.set_min_size is in window
    # geometry, without the shadow).
    if e2e_on_wayland; then
      min_size=$(e2e_wl_requests | sed -n 's/^xdg_toplevel@[0-9]*\.set_min_size(\(.*\))$/\1/p' | tail -n 1)
      e2e_note "the program asks the compositor for a minimum size of ${min_size:-nothing}"
    fi
    e2e_edge_drag 3 450 900 0
    wait_geometry "616 80 1024 940" "left edge dragged past the minimum width"
    e2e_edge_drag 500 3 0 600
    wait_geometry "616 340 1024 680" "top edge dragged past the minimum height"
    # After the release the pointer moves the window no more.
    read -r x0 y0 _ _ < <(geometry)
    e2e_mouse_move $((x0 + 300)) $((y0 + 300))
    sleep 0.3
    wait_geometry "616 340 1024 680" "pointer moved after the release"
    if e2e_on_wayland; then
      [[ $min_size == "1024, 680" ]] || e2e_fail "the program asks for a minimum size of $min_size, not 1024, 680"
    fi
    ;;

  close)
    buttons_at_anchor
    runtime=$(e2e_runtime_pid)
    [[ -n $runtime ]] || e2e_fail "the runtime recorded no pid"
    click_at 80 30
    e2e_expect_exit 0 30
    e2e_wait_gone "$runtime" 30
    e2e_note "the close button ended KESTRIMO and its runtime"
    ;;

  minimize-maximize)
    buttons_at_anchor
    read -r _ _ width height < <(geometry)
    click_at 103 30
    deadline=$(($(e2e_now_ms) + 20000))
    while e2e_window_shown; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the minimise button left the window on screen"
      sleep 0.1
    done
    if e2e_on_wayland; then
      e2e_wl_requests | grep -Eq '^xdg_toplevel@[0-9]+\.set_minimized\(\)$' ||
        e2e_fail "the window went without the program asking to be minimised"
    fi
    e2e_note "minimised: the window is off the screen"
    e2e_window_bring_back
    deadline=$(($(e2e_now_ms) + 20000))
    until e2e_window_shown; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the window did not come back"
      sleep 0.1
    done
    buttons_at_anchor
    read -r x0 y0 _ _ < <(geometry)
    click_at 126 30
    deadline=$(($(e2e_now_ms) + 20000))
    until e2e_window_maximized; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the maximise button did not maximise"
      sleep 0.1
    done
    read -r screen_width screen_height < <(e2e_screen_size)
    wait_geometry "0 0 $screen_width $screen_height" "maximised"
    buttons_at_anchor
    click_at 126 30
    deadline=$(($(e2e_now_ms) + 20000))
    while e2e_window_maximized; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the maximise button did not restore"
      sleep 0.1
    done
    wait_geometry "$x0 $y0 $width $height" "restored"
    ;;

  appearance)
    buttons_at_anchor
    # The sidebar material shows through the rail: light until the switch,
    # in its active or inactive shade.
    wait_rail() {
      local pattern=$1 deadline rail
      deadline=$(($(e2e_now_ms) + 20000))
      until rail=$(e2e_pixel 150 400) && [[ $rail =~ $pattern ]]; do
        (($(e2e_now_ms) < deadline)) || e2e_fail "the rail shows $rail, not /$pattern/"
        sleep 0.1
      done
    }
    if e2e_on_wayland; then
      # Composited: the translucent material over the compositor's black
      # background: grey, light or dark, in no exact shade.
      readonly LIGHT_MATERIAL='^#([C-E][0-9A-F]){3}$' DARK_MATERIAL='^#([1-3][0-9A-F]){3}$'
    else
      readonly LIGHT_MATERIAL='^#(E9E9EB|F4F4F5)$' DARK_MATERIAL='^#(2C2C2E|242425)$'
    fi
    wait_rail "$LIGHT_MATERIAL"
    click_at 320 140
    e2e_wait_event 'request /seen\?theme=dark' 20
    deadline=$(($(e2e_now_ms) + 20000))
    while :; do
      # One picture of both: the material in the rail and the close button.
      rail=$(e2e_pixel 150 400) close=$(e2e_pixel 80 25)
      [[ $rail =~ $DARK_MATERIAL && $close == "$CLOSE_DARK" ]] && break
      (($(e2e_now_ms) < deadline)) || e2e_fail "dark theme: rail $rail, close button $close"
      sleep 0.1
    done
    e2e_note "dark: rail $rail, close button $close"
    click_at 320 140
    e2e_wait_pixel 80 25 "$CLOSE_LIGHT" 20
    wait_rail "$LIGHT_MATERIAL"
    e2e_note "light again"
    ;;

  header-link)
    buttons_at_anchor
    read -r x0 y0 width height < <(geometry)
    drags() { e2e_bridge_calls | grep -cE "^shell_start_dragging " || true; }
    # Pressed and dragged 120 px: not a window move.
    e2e_mouse_move $((x0 + 340)) $((y0 + 21))
    e2e_mouse_down
    for step in $(seq 1 10); do
      e2e_mouse_move $((x0 + 340 + 12 * step)) $((y0 + 21 + 6 * step))
      sleep 0.02
    done
    e2e_mouse_up
    # Clicked: the page has the click. Its report comes after the drag's
    # presses were handled, so a drag the page started would show by now.
    click_at 340 21
    e2e_wait_event 'request /seen\?link=clicked' 20
    (($(drags) == 0)) || e2e_fail "a press on the header link started a window move"
    wait_geometry "$x0 $y0 $width $height" "after the presses on the header link"
    ;;

  drag-region-edge)
    e2e_window_move 200 120
    wait_geometry "200 120 1440 900" "moved"
    moves() { e2e_count_bridge_calls '^shell_start_dragging '; }
    # The region lies along the bottom 80 px, right of the rail. Dragged in
    # its middle it moves the window (once past its 4 px threshold).
    e2e_drag_window 800 860 -100 -60 6
    e2e_wait_bridge_call "$(answered shell_start_dragging)" 30
    deadline=$(($(e2e_now_ms) + 20000))
    until read -r x0 y0 width height < <(geometry) &&
          ((x0 - 100 <= 8 && 100 - x0 <= 8 && y0 - 60 <= 8 && 60 - y0 <= 8)); do
      (($(e2e_now_ms) < deadline)) || e2e_fail "dragging the drag region by -100,-60 left the window at $x0,$y0"
      sleep 0.1
    done
    e2e_note "dragging the drag region moved the window to $x0,$y0"
    before=$(moves)
    # 3 px inside the bottom edge and the right edge, over the region: the
    # opposite sides stay where they are.
    # Within a pixel: the compositor rounds the pointer's travel from where it
    # took the grab.
    near() {
      local wanted=($1) seen deadline
      deadline=$(($(e2e_now_ms) + 20000))
      while read -r -a seen < <(geometry); do
        local i ok=1
        for i in 0 1 2 3; do ((${seen[i]} - ${wanted[i]} <= 1 && ${wanted[i]} - ${seen[i]} <= 1)) || ok=0; done
        ((ok)) && { e2e_note "$2: ${seen[*]}"; return 0; }
        (($(e2e_now_ms) < deadline)) || e2e_fail "$2: the window is at ${seen[*]}, not $1"
        sleep 0.1
      done
    }
    e2e_edge_drag 800 $((height - 3)) 0 -60
    near "$x0 $y0 1440 840" "the bottom edge over the region dragged 60 px up"
    read -r _ _ width height < <(geometry)
    e2e_edge_drag $((width - 3)) 800 -50 0
    near "$x0 $y0 1390 $height" "the right edge over the region dragged 50 px left"
    (($(moves) == before)) || e2e_fail "an edge press on the drag region also moved the window"
    ;;

  header-drag)
    buttons_at_anchor
    # The header band off its link and the buttons: a drag there moves the
    # window by the distance dragged, its size unchanged.
    read -r x0 y0 width height < <(geometry)
    e2e_drag_window 600 20 150 90
    deadline=$(($(e2e_now_ms) + 20000))
    while read -r nx ny nw nh < <(geometry); do
      ((nx - x0 - 150 <= 8 && x0 + 150 - nx <= 8 && ny - y0 - 90 <= 8 && y0 + 90 - ny <= 8)) && break
      (($(e2e_now_ms) < deadline)) || e2e_fail "dragging the header moved the window from $x0,$y0 to $nx,$ny, not by 150,90"
      sleep 0.1
    done
    [[ "$nw $nh" == "$width $height" ]] || e2e_fail "dragging the header resized the window to ${nw}x$nh"
    e2e_note "dragging the header moved the window from $x0,$y0 to $nx,$ny"
    ;;

  menu)
    buttons_at_anchor
    # F10 opens the application menu with its top-left corner on the visible
    # window's top-left corner.
    e2e_activate
    e2e_key F10
    deadline=$(($(e2e_now_ms) + 20000))
    until menu=$(e2e_menu_position) && [[ -n $menu ]]; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "F10 opened no menu"
      sleep 0.05
    done
    e2e_note "F10 opened the menu at $menu of the window"
    if e2e_on_wayland; then
      e2e_note "the program placed it with $(e2e_wl_requests | grep -o 'set_anchor_rect(.*)' | tail -n 1)"
    fi
    [[ $menu == "0 0" ]] || e2e_fail "the menu opened at $menu of the window's top-left corner, not on it"
    # The menu's own background, in its top padding: light with the window.
    luma() { local c=${1#\#}; echo $(((16#${c:0:2} * 3 + 16#${c:2:2} * 6 + 16#${c:4:2}) / 10)); }
    closed() {
      e2e_key Escape
      deadline=$(($(e2e_now_ms) + 20000))
      while [[ -n $(e2e_menu_position) ]]; do
        (($(e2e_now_ms) < deadline)) || e2e_fail "Escape left the menu open"
        sleep 0.05
      done
    }
    light=$(e2e_pixel 40 2)
    (($(luma "$light") > 0xB0)) || e2e_fail "the light window's menu is $light"
    closed
    # Dark with the window: the page's theme switch, then F10 again.
    click_at 320 140
    e2e_wait_bridge_call '^desktop_set_sidebar_appearance \{"dark":true\} resolved ' 20
    e2e_activate
    e2e_key F10
    deadline=$(($(e2e_now_ms) + 20000))
    until dark=$(e2e_pixel 40 2) && [[ -n $(e2e_menu_position) ]] && (($(luma "$dark") < 0x60)); do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the dark window's menu is ${dark:-not open}"
      sleep 0.05
    done
    e2e_note "the menu is $light with the light window and $dark with the dark one"
    closed
    ;;

  fullscreen)
    buttons_at_anchor
    syncs() { e2e_bridge_calls | grep -cE "$(answered desktop_sync_traffic_lights)" || true; }
    fullscreen() { e2e_window_fullscreen; }
    e2e_activate
    e2e_key F11
    deadline=$(($(e2e_now_ms) + 20000))
    until fullscreen; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "F11 did not make the window full screen"
      sleep 0.1
    done
    read -r _ _ width height < <(geometry)
    e2e_note "full screen: ${width}x$height"
    before=$(syncs)
    e2e_activate
    e2e_key F11
    deadline=$(($(e2e_now_ms) + 20000))
    while fullscreen; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "F11 did not leave full screen"
      sleep 0.1
    done
    buttons_at_anchor
    deadline=$(($(e2e_now_ms) + 20000))
    until (($(syncs) > before)); do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the page did not publish the buttons' place after full screen"
      sleep 0.1
    done
    e2e_note "after full screen the buttons are back at the anchor, their place published again"
    ;;

  *) e2e_fail "unknown case $1" ;;
esac

if [[ -n $E2E_APP ]]; then
  kill -TERM "$E2E_APP"
  e2e_expect_exit 0 30
fi
