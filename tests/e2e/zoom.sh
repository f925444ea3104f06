#!/usr/bin/env bash
# Page zoom on the built program, driven by real keys, read back through the
# page. Usage: zoom.sh <case>
#   product       on the runtime's page (a scenario page that reports its
#                 viewport, the chosen zoom, every zoom request it sends to
#                 the shell and the keys it sees): Ctrl+Shift+=, Ctrl+minus
#                 and Ctrl+0 each move the zoom by exactly one step, with the
#                 page's body focused and with a text field focused by a
#                 click (Ctrl+= as well there); F10 opens the menu and
#                 View → 放大 zooms in by one step; on X11 and on Wayland
#                 (E2E_DISPLAY)
#   startup-page  with the startup page on screen (a runtime that never
#                 becomes ready), the zoom shortcuts and the menu's zoom item
#                 leave the page as it was, and the shell still answers
#                 (X11 only: it maximizes the window, which sway cannot)
source "$(dirname "$0")/lib.sh"
e2e_setup

geometry() { e2e_geometry; }

# Waits until a menu of the program is open (`open`) or none is (`closed`).
wait_menu() {
  local wanted=$1 what=$2 deadline
  deadline=$(($(e2e_now_ms) + 20000))
  while :; do
    if [[ -n $(e2e_menu_position) ]]; then [[ $wanted == open ]] && break; else [[ $wanted == closed ]] && break; fi
    (($(e2e_now_ms) < deadline)) || e2e_fail "$what: no menu is $wanted"
    sleep 0.05
  done
}

# F10, then through the popup by keys: KESTRIMO, File, Edit, View; into View,
# past 缩小 to 放大.
menu_zoom_in() {
  e2e_key F10
  wait_menu open "F10"
  e2e_note "F10 opened the menu at $(e2e_menu_position)"
  e2e_key Down Down Down Down Right Down Return
  wait_menu closed "after choosing 放大"
}

case ${1:?which case} in
  product)
    program=$(e2e_prefix '{"page": "zoom"}')
    e2e_launch "$program"
    e2e_wait_window 30
    read -r x0 y0 width _ < <(geometry)

    # The page's newest report ("seq=…&chosen=…&…", reports may arrive out of
    # order), and one of its fields.
    latest() {
      e2e_events | sed -n 's/^request \/seen?seq=\([0-9]*\)&/\1 /p' | sort -n | tail -n 1 | cut -d' ' -f2-
    }
    field() { { grep -o "\(^\|&\)$1=[^&]*" <<<"$2" || true; } | cut -d= -f2 | sed 's/%2C/,/g'; }
    # The factors of the zoom calls the program has answered, in order.
    zoom_requests() {
      e2e_bridge_calls | sed -n 's/^shell_set_zoom .*"value":\([^,}]*\).*/\1/p' | paste -sd, -
    }

    requests="" markers=0
    # Waits until the page reports the zoom `percent` chosen and applied (its
    # viewport is the window's width at that zoom), `markers` marker keys
    # seen and `focus`, and the program has answered exactly the zoom
    # requests made so far.
    wait_zoom() {
      local percent=$1 focus=$2 deadline state inner expected
      expected=$((width * 100 / percent))
      deadline=$(($(e2e_now_ms) + 30000))
      while :; do
        state=$(latest)
        inner=$(field innerWidth "$state")
        if [[ $(field chosen "$state") == "$percent" && $(zoom_requests) == "$requests" &&
              $(field markers "$state") == "$markers" &&
              $(field focus "$state") == "$focus" && -n $inner ]] &&
           ((inner - expected <= 1 && expected - inner <= 1)); then
          break
        fi
        (($(e2e_now_ms) < deadline)) || e2e_fail "wanted zoom $percent after the requests [$requests], \
$markers markers, focus on $focus, a viewport of $expected; the page reports: $state; \
the program answered the zoom requests [$(zoom_requests)]"
        sleep 0.1
      done
    }

    # One shortcut, then the marker key: once the page has seen the marker,
    # both ways a shortcut can go (the menu's accelerator, which evaluates a
    # script in the page, and the page's own key handler) have run, so a
    # second step would show.
    step() {
      local keys=$1 percent=$2 factor=$3 focus=$4
      requests=${requests:+$requests,}$factor
      markers=$((markers + 1))
      e2e_key "$keys" x
      wait_zoom "$percent" "$focus"
      e2e_note "$keys: $percent % (requests $requests)"
    }

    wait_zoom 100 body
    e2e_activate
    step ctrl+shift+equal 110 1.1 body
    step ctrl+minus 100 1 body
    step ctrl+minus 90 0.9 body
    step ctrl+0 100 1 body

    # A real click into the text field gives it the focus.
    e2e_click_at 400 315
    wait_zoom 100 field
    step ctrl+shift+equal 110 1.1 field
    step ctrl+minus 100 1 field
    step ctrl+minus 90 0.9 field
    step ctrl+0 100 1 field
    step ctrl+equal 110 1.1 field
    step ctrl+0 100 1 field

    menu_zoom_in
    requests=$requests,1.1
    markers=$((markers + 1))
    e2e_key x
    wait_zoom 110 field
    e2e_note "View → 放大: 110 % (requests $requests)"

    # A desktop that shows applications' menus itself finds the same menu
    # from the window: its properties name the program on the session bus
    # and the menu bar's object there. (On Wayland GTK names them through
    # GNOME's gtk_shell1 protocol, which sway does not offer: X11 only.)
    if e2e_on_x11; then
      property() { xprop -id "$E2E_WINDOW" "$1" | sed -n 's/^.* = "\(.*\)"$/\1/p'; }
      bus=$(property _GTK_UNIQUE_BUS_NAME)
      menubar=$(property _GTK_MENUBAR_OBJECT_PATH)
      [[ -n $bus && -n $menubar ]] || e2e_fail "the window names no menu bar on the session bus"
      menus=$(gdbus call --session --dest "$bus" --object-path "$menubar" --method org.gtk.Menus.Start \
        "[$(seq -s ', ' 0 63)]") || e2e_fail "the menu bar $menubar of $bus does not answer"
      for label in KESTRIMO File Edit View Window Help 缩小 放大 实际大小; do
        grep -Fq "'$label'" <<<"$menus" || e2e_fail "the exported menu has no \"$label\": $menus"
      done
      e2e_note "the menu bar is on the session bus at $bus $menubar"
    fi

    kill -TERM "$E2E_APP"
    e2e_expect_exit 0 15
    ;;

  startup-page)
    program=$(e2e_prefix '{"neverReady": true}')
    e2e_launch "$program"
    e2e_wait_event '^started ' 20
    # The startup page shows its failure after the 120 s wait.
    e2e_wait_window 180
    e2e_wait_text "启动失败：" 20 >/dev/null
    e2e_activate

    # The startup page's text, as a box on screen: everything that is not
    # white, leaving out the window buttons at the top left.
    text_box() {
      local X Y WIDTH HEIGHT SCREEN WINDOW
      eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
      import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage png:- 2>/dev/null |
        convert png:- -fill white -draw 'rectangle 0,0 140,60' -fuzz 10% -format '%@' info: 2>/dev/null
    }
    box_size() { echo "${1%%+*}"; }
    # The text stays centred, so once the page is drawn at the window's size
    # its box is centred in the window; prints the box.
    centred_text_box() {
      local width height deadline box w h x y
      read -r _ _ width height < <(geometry)
      deadline=$(($(e2e_now_ms) + 20000))
      while :; do
        box=$(text_box)
        IFS='x+' read -r w h x y <<<"$box"
        ((w > 0 && 2 * x + w - width <= 4 && width - 2 * x - w <= 4 &&
          2 * y + h - height <= 12 && height - 2 * y - h <= 12)) && break
        (($(e2e_now_ms) < deadline)) || e2e_fail "the startup page's text is not centred in the window: $box"
        sleep 0.2
      done
      echo "$box"
    }
    before=$(centred_text_box)
    e2e_note "the startup page's text: $before"

    # If any of these zoomed, the page would be at 130 %.
    e2e_key ctrl+0 ctrl+shift+equal ctrl+equal ctrl+shift+equal ctrl+minus
    menu_zoom_in
    e2e_alive "$E2E_APP" || e2e_fail "KESTRIMO ended"

    # A double-click on the page maximizes the window through the page and
    # the shell: by then every script the keys started has run and any zoom
    # request has reached the shell before the maximize, so the first frame
    # at the new size shows the zoom, if there is one.
    read -r x0 y0 width height < <(geometry)
    xdotool mousemove $((x0 + width / 2)) $((y0 + height - 40)) click --repeat 2 --delay 80 1
    deadline=$(($(e2e_now_ms) + 20000))
    until xprop -id "$E2E_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the double-click did not maximize the window"
      sleep 0.1
    done
    after=$(centred_text_box)
    [[ $(box_size "$after") == "$(box_size "$before")" ]] ||
      e2e_fail "the startup page's text changed size from $before to $after"
    e2e_wait_text "启动失败：" 10 >/dev/null
    e2e_note "the startup page is as it was: $after"

    # The shell still answers its own shortcuts.
    e2e_press_until_closed ctrl+q
    e2e_expect_exit 0 15
    ;;

  *) e2e_fail "unknown case $1" ;;
esac
