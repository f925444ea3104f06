# shellcheck shell=bash
# Shared steps of KESTRIMO's end-to-end tests: a private desktop per test
# (a display server, a D-Bus session bus, a fresh HOME and XDG directories),
# test prefixes with scenario runtimes, and observation from outside: the
# window's geometry and state, pixels, page text through the accessibility
# bus, processes through /proc.
#
# E2E_DISPLAY chooses the display server, so that one scenario runs on both:
#   x11      (the default) Xvfb with the openbox window manager; windows
#            through xdotool/xwininfo/xprop, pixels through ImageMagick,
#            input through xdotool (XTest)
#   wayland  headless sway (wayland/rig.sh) with no Xwayland, KESTRIMO a
#            native Wayland client (GDK_BACKEND=wayland, no DISPLAY); windows
#            through swaymsg's tree, pixels through grim, input through the
#            e2e_wl_input helper (virtual pointer and keyboard), and every
#            request KESTRIMO sends in its log (WAYLAND_DEBUG=client)
#   wayland-mutter  mutter, GNOME's compositor, nested in Xvfb
#            (wayland/mutter.sh) with no Xwayland, KESTRIMO a native Wayland
#            client as above; it minimises and maximises, which sway does
#            not. Input and pixels through the X tools on the nested output;
#            the window's sizes and states through KESTRIMO's Wayland log,
#            its place on the screen through a mark on it (e2e_wlm_mark).
#            Only the steps a scenario run there needs: the others fail
#            saying so
# Scenarios use the e2e_* steps below for windows, pixels and input; what
# only one display server has, they ask for by e2e_on_x11 / e2e_on_wayland
# (either compositor) / e2e_on_sway / e2e_on_mutter.
#
# Needs KESTRIMO_DIST (the staged build/dist) and E2E_ATSPI_TEXT (the
# e2e_atspi_text helper), and on Wayland E2E_WL_INPUT; CTest passes them.
set -euo pipefail

E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${KESTRIMO_DIST:?KESTRIMO_DIST must name the staged build/dist}"
: "${E2E_ATSPI_TEXT:?E2E_ATSPI_TEXT must name the e2e_atspi_text helper}"
E2E_DISPLAY=${E2E_DISPLAY:-x11}
case $E2E_DISPLAY in
  x11) ;;
  wayland) source "$E2E_SOURCE/wayland/rig.sh" ;;
  # rig.sh for its readers of the Wayland log.
  wayland-mutter) source "$E2E_SOURCE/wayland/rig.sh" && source "$E2E_SOURCE/wayland/mutter.sh" ;;
  *) echo "FAIL: E2E_DISPLAY is $E2E_DISPLAY, not x11, wayland or wayland-mutter" >&2; exit 1 ;;
esac
e2e_on_x11() { [[ $E2E_DISPLAY == x11 ]]; }
e2e_on_wayland() { [[ $E2E_DISPLAY == wayland* ]]; }
e2e_on_sway() { [[ $E2E_DISPLAY == wayland ]]; }
e2e_on_mutter() { [[ $E2E_DISPLAY == wayland-mutter ]]; }

E2E_ROOT="" E2E_APP="" E2E_WINDOW=""
E2E_HELPERS=()

e2e_note() { echo "-- $*" >&2; }
e2e_fail() {
  echo "FAIL: $*" >&2
  if [[ -n $E2E_ROOT && -f $E2E_ROOT/kestrimo.log ]]; then
    echo "--- kestrimo output:" >&2
    # Without the Wayland request log (WAYLAND_DEBUG), which stays in the file.
    grep -Ev '^\[ *[0-9]+\.[0-9]+\] ' "$E2E_ROOT/kestrimo.log" | tail -n 30 >&2 || true
  fi
  exit 1
}
e2e_now_ms() { date +%s%3N; }
# For the steps that have no way under mutter.
e2e_not_on_mutter() { ! e2e_on_mutter || e2e_fail "$1: not available under mutter"; }

# Starts `command…` in the background with its output in
# $E2E_ROOT/<command>.log and returns (in E2E_LAST_LINE) the first line it
# writes to descriptor 3, and its pid (in E2E_LAST_PID).
e2e_start_reporting() {
  local fifo
  fifo=$(mktemp -u "$E2E_ROOT/report.XXXXXX")
  mkfifo "$fifo"
  "$@" 3>"$fifo" >>"$E2E_ROOT/$1.log" 2>&1 &
  E2E_LAST_PID=$!
  E2E_HELPERS+=("$E2E_LAST_PID")
  read -r -t 20 E2E_LAST_LINE <"$fifo" || e2e_fail "$1 did not start: $(tail -n 5 "$E2E_ROOT/$1.log")"
  rm -f "$fifo"
}

# A private X server, answering before anything else connects. Without
# -noreset the server resets whenever its last client leaves, and a client
# that connects meanwhile (openbox, just after the readiness check) is
# refused. A server that names its display and then cannot serve it is
# replaced, up to three times.
e2e_start_x_server() {
  local attempt deadline
  for attempt in 1 2 3; do
    e2e_start_reporting Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1920x1080x24}" -nolisten tcp -noreset
    export DISPLAY=:$E2E_LAST_LINE
    deadline=$(($(e2e_now_ms) + 20000))
    while kill -0 "$E2E_LAST_PID" 2>/dev/null && (($(e2e_now_ms) < deadline)); do
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    e2e_note "Xvfb on $DISPLAY does not answer (attempt $attempt): $(tail -n 3 "$E2E_ROOT/Xvfb.log")"
    kill "$E2E_LAST_PID" 2>/dev/null || true
  done
  e2e_fail "no X server could be started"
}

e2e_setup() {
  E2E_ROOT=$(mktemp -d /tmp/kestrimo-e2e.XXXXXX)
  trap e2e_teardown EXIT
  export HOME=$E2E_ROOT/home
  export XDG_DATA_HOME=$HOME/.local/share XDG_STATE_HOME=$HOME/.local/state
  export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache
  export XDG_RUNTIME_DIR=$E2E_ROOT/run
  # Every bridge call the program answers goes to its log (e2e_bridge_calls).
  export KESTRIMO_TRACE_BRIDGE=1
  mkdir -p "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

  if e2e_on_sway; then
    unset DISPLAY
    e2e_wl_start
    e2e_start_reporting dbus-daemon --session --nofork --print-address=3
    export DBUS_SESSION_BUS_ADDRESS=$E2E_LAST_LINE
    return
  fi
  # mutter's nested output is 1920×1200 (wayland/mutter.sh).
  e2e_on_mutter && E2E_SCREEN=1920x1200x24
  e2e_start_x_server
  # The standard session configuration: the accessibility bus that the page
  # text is read through is started on demand by it.
  e2e_start_reporting dbus-daemon --session --nofork --print-address=3
  export DBUS_SESSION_BUS_ADDRESS=$E2E_LAST_LINE
  if e2e_on_mutter; then
    e2e_wlm_start
    return
  fi
  openbox --sm-disable >"$E2E_ROOT/openbox.log" 2>&1 &
  local openbox=$! deadline=$(($(e2e_now_ms) + 60000))
  E2E_HELPERS+=("$openbox")
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$openbox" 2>/dev/null || e2e_fail "openbox ended at start: $(tail -n 5 "$E2E_ROOT/openbox.log")"
    (($(e2e_now_ms) < deadline)) || e2e_fail "openbox did not start within 60 s: $(tail -n 5 "$E2E_ROOT/openbox.log")"
    sleep 0.05
  done
}

e2e_teardown() {
  local status=$?
  if e2e_on_wayland; then e2e_wl_stop; fi
  if [[ -n $E2E_APP ]] && kill -0 "$E2E_APP" 2>/dev/null; then
    kill -KILL "$E2E_APP" 2>/dev/null || true
  fi
  # Whatever a scenario runtime left (a failed test may leave one).
  local pid
  for pid in $(e2e_recorded_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  local helper
  for ((helper = ${#E2E_HELPERS[@]} - 1; helper >= 0; helper--)); do
    kill "${E2E_HELPERS[helper]}" 2>/dev/null || true
    wait "${E2E_HELPERS[helper]}" 2>/dev/null || true
  done
  if [[ -n ${E2E_KEEP:-} || $status -ne 0 ]]; then
    echo "(test files kept in $E2E_ROOT)" >&2
  else
    # WebKit's helper processes outlive KESTRIMO by a moment and may still
    # write their caches there: try again for a while, then leave it.
    local tries=0
    until rm -rf "$E2E_ROOT" 2>/dev/null; do
      ((++tries < 300)) || { echo "(could not remove $E2E_ROOT)" >&2; break; }
      sleep 0.1
    done
  fi
  return "$status"
}

# The built program and what it loads from beside it (the command bridge's
# web-process extension), copied into the prefix `$1` as an installation
# lays them out. E2E_PROGRAM, when set, is copied in its place (a test build
# of the program, e2e_use_short_deadline).
e2e_install_program() {
  mkdir -p "$1/bin" "$1/lib/kestrimo"
  cp "${E2E_PROGRAM:-$KESTRIMO_DIST/bin/kestrimo}" "$1/bin/kestrimo"
  cp -r "$KESTRIMO_DIST/lib/kestrimo/web-extensions" "$1/lib/kestrimo/"
}

# The prefixes made from here on hold the test build of the program whose
# runtime has E2E_SHORT_DEADLINE_SECONDS, not two minutes, to become ready.
e2e_use_short_deadline() {
  : "${E2E_SHORT_DEADLINE_PROGRAM:?E2E_SHORT_DEADLINE_PROGRAM must name the test build}"
  E2E_PROGRAM=$E2E_SHORT_DEADLINE_PROGRAM
}

# A prefix as an installation would lay it out, with a copy of the built
# program (not a link: it finds its resources beside the real executable)
# and the scenario runtime configured by the JSON text `scenario`.
# Prints the program's path. With `--without <entry>`, that packaged entry
# is left out.
e2e_prefix() {
  local scenario=$1 without=${3:-}
  local prefix=$E2E_ROOT/prefix
  local resources=$prefix/lib/kestrimo
  mkdir -p "$prefix/bin" "$resources/runtime" "$resources/pvk" "$resources/taskboard"
  e2e_install_program "$prefix"
  cp "$E2E_SOURCE"/runtime/* "$resources/"
  ln -s "$(command -v node)" "$resources/runtime/node"
  printf '%s\n' "$scenario" >"$resources/scenario.json"
  [[ -z $without ]] || rm -rf "${resources:?}/$without"
  echo "$prefix/bin/kestrimo"
}

# Starts `program args…` as the KESTRIMO under test (under mutter without
# DISPLAY, which is there for the X tools only).
e2e_launch() {
  if e2e_on_mutter; then
    env -u DISPLAY "$@" >>"$E2E_ROOT/kestrimo.log" 2>&1 &
  else
    "$@" >>"$E2E_ROOT/kestrimo.log" 2>&1 &
  fi
  E2E_APP=$!
  e2e_note "launched $1 (pid $E2E_APP)"
}

# The data root and the scenario runtime's record in it.
e2e_data_root() { echo "$XDG_DATA_HOME/com.norvale.kestrimo"; }
e2e_events() { cat "$(e2e_data_root)/e2e-events.log" 2>/dev/null || true; }
e2e_recorded_pids() { e2e_events | awk '$1 == "started" || $1 == "child" { print $2 }'; }
e2e_runtime_pid() { e2e_events | awk '$1 == "started" { print $2; exit }'; }

# Waits up to `seconds` until `source` (a command printing lines) prints a
# line matching the regular expression; `what` names the source on failure.
e2e_wait_line() {
  local source=$1 pattern=$2 seconds=$3 what=$4 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until "$source" | grep -Eq "$pattern"; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "$what never recorded /$pattern/"
    sleep 0.1
  done
}

# Waits up to `seconds` until the scenario runtime has recorded a line
# matching the regular expression.
e2e_wait_event() { e2e_wait_line e2e_events "$1" "$2" "the runtime"; }

# The command bridge calls the KESTRIMO under test has answered, in order,
# as it traces them (KESTRIMO_TRACE_BRIDGE=1): "<command> <arguments JSON>
# resolved <JSON>" or "<command> <arguments JSON> rejected <message>".
e2e_bridge_calls() { sed -n 's/^kestrimo: bridge: //p' "$E2E_ROOT/kestrimo.log" 2>/dev/null || true; }

# Waits up to `seconds` until an answered bridge call matches the regular
# expression.
e2e_wait_bridge_call() { e2e_wait_line e2e_bridge_calls "$1" "$2" "the bridge trace"; }

# The visible main window of the KESTRIMO under test, or nothing: an X
# window id, sway's container id, or under mutter the program's toplevel
# (xdg_toplevel@N in its Wayland log) once its mark is on the screen.
e2e_visible_window() {
  if e2e_on_mutter; then
    local toplevel
    toplevel=$(e2e_wl_requests | grep -Eom1 'get_toplevel\(new id xdg_toplevel@[0-9]+' | grep -Eo 'xdg_toplevel@[0-9]+' || true)
    [[ -n $toplevel && -n $(e2e_wlm_position) ]] && echo "$toplevel"
    return 0
  fi
  if e2e_on_sway; then
    e2e_wl_tree | jq -r --argjson pid "$E2E_APP" \
      'first(.. | objects | select(.pid? == $pid and .name == "KESTRIMO" and .visible == true) | .id) // empty'
    return
  fi
  xdotool search --onlyvisible --pid "$E2E_APP" --name '^KESTRIMO$' 2>/dev/null | head -n 1 || true
}

# Waits up to `seconds` for the window to be shown; sets E2E_WINDOW.
e2e_wait_window() {
  local seconds=$1 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  E2E_WINDOW=$(e2e_visible_window)
  while [[ -z $E2E_WINDOW ]]; do
    kill -0 "$E2E_APP" 2>/dev/null || e2e_fail "KESTRIMO ended before its window appeared"
    (($(e2e_now_ms) < deadline)) || e2e_fail "the window did not appear within ${seconds}s"
    sleep 0.1
    E2E_WINDOW=$(e2e_visible_window)
  done
  if e2e_on_mutter; then
    # A native Wayland window: the program has no DISPLAY and mutter runs no
    # Xwayland (--no-x11).
    ! grep -qz '^DISPLAY=' "/proc/$E2E_APP/environ" || e2e_fail "KESTRIMO has a DISPLAY"
    e2e_note "the window is a native Wayland one ($E2E_WINDOW)"
  fi
  if e2e_on_sway; then
    # A native Wayland window, not one through Xwayland (which the rig does
    # not even start).
    local shell
    shell=$(e2e_wl_node | jq -r .shell)
    [[ $shell == xdg_shell ]] || e2e_fail "the window's shell is $shell, not xdg_shell"
    e2e_note "the window is a native Wayland one (shell: $shell)"
  fi
}

e2e_map_state() { xwininfo -id "$1" | awk '/Map State:/ { print $3 }'; }

# Whether the window is on the screen (mapped and viewable on X11; in the
# tree and visible under sway; its mark on the screen under mutter).
e2e_window_shown() {
  if e2e_on_mutter; then
    [[ -n $(e2e_wlm_position) ]]
  elif e2e_on_sway; then
    [[ $(e2e_wl_node | jq -r '.visible // false') == true ]]
  else
    [[ $(e2e_map_state "$E2E_WINDOW" 2>/dev/null || true) == IsViewable ]]
  fi
}

# The screen's rectangle "WIDTHxHEIGHT+X+Y" as a PNG on standard output.
e2e_screenshot() {
  if e2e_on_sway; then
    local w h x y
    IFS='x+' read -r w h x y <<<"$1"
    grim -g "$x,$y ${w}x$h" - 2>/dev/null
  else
    import -window root -crop "$1" +repage png:- 2>/dev/null
  fi
}

# "#RRGGBB" shown on the screen at (x, y) of the window's inside.
e2e_pixel() {
  local x=$1 y=$2 X Y _
  read -r X Y _ _ < <(e2e_geometry)
  e2e_screenshot "1x1+$((X + x))+$((Y + y))" | convert png:- -depth 8 txt:- |
    grep -Eo '#[0-9A-F]{6}' | head -n 1
}

# Waits up to `seconds` for the screen to show `colour` at (x, y).
e2e_wait_pixel() {
  local x=$1 y=$2 colour=$3 seconds=$4 deadline seen=""
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  while :; do
    seen=$(e2e_pixel "$x" "$y")
    [[ $seen == "$colour" ]] && return 0
    (($(e2e_now_ms) < deadline)) || e2e_fail "at $x,$y the screen shows $seen, not $colour"
    sleep 0.2
  done
}

# The text of KESTRIMO's window as the accessibility bus reads it.
e2e_page_text() { "$E2E_ATSPI_TEXT" kestrimo 2>/dev/null || true; }

# Waits up to `seconds` for the window's text to contain `text` (a fixed
# string); prints the text found.
e2e_wait_text() {
  local text=$1 seconds=$2 deadline page=""
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  while :; do
    page=$(e2e_page_text)
    if grep -Fq -- "$text" <<<"$page"; then
      printf '%s\n' "$page"
      return 0
    fi
    (($(e2e_now_ms) < deadline)) || e2e_fail "the window never said \"$text\"; it read:
$page"
    sleep 0.25
  done
}

e2e_alive() { [[ -n $1 ]] && kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# Waits up to `seconds` for process `pid` to be gone (or a zombie).
e2e_wait_gone() {
  local pid=$1 seconds=$2 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  while e2e_alive "$pid"; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "process $pid still runs after ${seconds}s"
    sleep 0.05
  done
}

# Waits for the KESTRIMO under test to end and checks its exit status.
e2e_expect_exit() {
  local expected=$1 seconds=$2 status=0
  e2e_wait_gone "$E2E_APP" "$seconds"
  wait "$E2E_APP" || status=$?
  ((status == expected)) || e2e_fail "KESTRIMO exited with $status, expected $expected"
  E2E_APP=""
}

# Activates the window (as a click would) so keys go to it.
e2e_activate() {
  local tries=0
  e2e_not_on_mutter e2e_activate
  if e2e_on_sway; then
    swaymsg -q "[con_id=$E2E_WINDOW] focus" 2>/dev/null || true
    until [[ $(e2e_wl_node | jq -r '.focused // false') == true ]]; do
      ((++tries < 400)) || e2e_fail "the window does not take the focus"
      sleep 0.05
    done
    return
  fi
  xdotool windowactivate --sync "$E2E_WINDOW" >/dev/null 2>&1 || true
  until [[ $(xdotool getactivewindow 2>/dev/null) == "$E2E_WINDOW" ]]; do
    ((++tries < 400)) || e2e_fail "the window does not take the focus"
    sleep 0.05
  done
}

# Presses and releases `keys` (xdotool's spelling: "ctrl+shift+equal", "F10")
# on the focused window, with no other modifier held.
e2e_key() {
  local keys
  for keys; do
    if e2e_on_sway; then e2e_wl key "$keys"; else xdotool key --clearmodifiers "$keys"; fi
  done
}

# The pointer: to (x, y) of the screen, the primary button down or up, or a
# click at (x, y) of the window's inside.
e2e_mouse_move() {
  if e2e_on_sway; then e2e_wl move "$1" "$2"; else xdotool mousemove "$1" "$2"; fi
}
e2e_mouse_down() {
  if e2e_on_sway; then e2e_wl down; else xdotool mousedown 1; fi
}
e2e_mouse_up() {
  if e2e_on_sway; then e2e_wl up; else xdotool mouseup 1; fi
}
e2e_click_at() {
  local x0 y0 _
  read -r x0 y0 _ _ < <(e2e_geometry)
  e2e_mouse_move $((x0 + $1)) $((y0 + $2))
  if e2e_on_sway; then e2e_wl click; else xdotool click 1; fi
}

# Asks the window manager or compositor to size the window to `width` ×
# `height` (its top-left corner staying), or to move it to (x, y) of the
# screen, as a user would.
e2e_window_resize() {
  e2e_not_on_mutter e2e_window_resize
  if e2e_on_sway; then
    local x0 y0 _
    read -r x0 y0 _ _ < <(e2e_geometry)
    # sway keeps a floating window's centre when it resizes it.
    swaymsg -q "[con_id=$E2E_WINDOW] resize set width $1 px height $2 px, move position $x0 $y0"
  else
    xdotool windowsize "$E2E_WINDOW" "$1" "$2"
  fi
}
e2e_window_move() {
  e2e_not_on_mutter e2e_window_move
  if e2e_on_sway; then
    swaymsg -q "[con_id=$E2E_WINDOW] move position $1 $2"
  else
    xdotool windowmove "$E2E_WINDOW" "$1" "$2"
  fi
}

# Asks the window manager or compositor to close the window, as its close
# button in a frame would (WM_DELETE_WINDOW; xdg_toplevel.close).
e2e_window_close() {
  e2e_not_on_mutter e2e_window_close
  if e2e_on_sway; then swaymsg -q "[con_id=$E2E_WINDOW] kill"; else wmctrl -i -c "$E2E_WINDOW"; fi
}

# Whether the window is full screen, in the window manager's or compositor's
# view.
e2e_window_fullscreen() {
  e2e_not_on_mutter e2e_window_fullscreen
  if e2e_on_sway; then
    [[ $(e2e_wl_node | jq -r '.fullscreen_mode // 0') == 1 ]]
  else
    xprop -id "$E2E_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN
  fi
}

# Whether the window is maximised, in the window manager's or compositor's
# view: on X11 its _NET_WM_STATE; under mutter, the newest size mutter
# configured the window with is the output's and the program has
# acknowledged it (the maximised state itself is in a configure's array,
# which the Wayland log leaves out). sway has no maximised state.
e2e_window_maximized() {
  if e2e_on_mutter; then
    [[ $(e2e_wlm_configured_size) == "${E2E_WLM_OUTPUT/x/ }" ]] && e2e_wl_configures_acked
  elif e2e_on_sway; then
    e2e_fail "e2e_window_maximized: sway has no maximised state"
  else
    xprop -id "$E2E_WINDOW" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ
  fi
}

# Brings a minimised window back as a user would: on X11 as a task bar
# does (_NET_ACTIVE_WINDOW, or a map where the window manager has none);
# under mutter with Alt+Tab, its own window switch. sway minimises nothing.
e2e_window_bring_back() {
  if e2e_on_mutter; then
    xdotool key --clearmodifiers alt+Tab
  elif e2e_on_sway; then
    e2e_fail "e2e_window_bring_back: sway minimises no window"
  else
    xdotool windowactivate --sync "$E2E_WINDOW" >/dev/null 2>&1 || xdotool windowmap "$E2E_WINDOW"
  fi
}

# The screen's size, "WIDTH HEIGHT" (under mutter its output's).
e2e_screen_size() {
  if e2e_on_mutter; then
    echo "${E2E_WLM_OUTPUT/x/ }"
  elif e2e_on_sway; then
    echo "${E2E_WL_OUTPUT/x/ }"
  else
    xdpyinfo | awk '/dimensions:/ { split($2, size, "x"); print size[1], size[2]; exit }'
  fi
}

# Where the program's open menu (a popup) stands, "dx dy" from the visible
# window's top-left corner, or nothing while none is open. On X11 that is
# the menu's own window; on Wayland the position the compositor gave the
# newest popup that is still open (xdg_popup.configure: relative to the
# window geometry of the parent, as the popup's own window geometry is).
e2e_menu_position() {
  if e2e_on_wayland; then
    sed -n 's/^\[ *[0-9]*\.[0-9]*\] *//p' "$E2E_ROOT/kestrimo.log" 2>/dev/null | awk '
      /^-> xdg_surface@[0-9]+\.get_popup\(new id xdg_popup@/ {
        match($0, /xdg_popup@[0-9]+/); popup = substr($0, RSTART, RLENGTH); open[popup] = 1; newest = popup }
      /^xdg_popup@[0-9]+\.configure\(/ {
        split($0, part, /[.(), ]+/); at[part[1]] = part[3] " " part[4] }
      /^-> xdg_popup@[0-9]+\.destroy\(/ { split($0, part, /[ .]+/); delete open[part[2]] }
      END { if (newest in open && newest in at) print at[newest] }'
    return
  fi
  local window x0 y0 info
  read -r x0 y0 _ _ < <(e2e_geometry)
  # A menu is an override-redirect window of the program; GTK's own helper
  # windows are such too, but 1×1 or 10×10 and off the screen.
  for window in $(xdotool search --onlyvisible --pid "$E2E_APP" --name '^KESTRIMO$' 2>/dev/null || true); do
    info=$(xwininfo -id "$window" 2>/dev/null) || continue
    awk -v x0="$x0" -v y0="$y0" '
      /Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
      /Width:/ { w = $2 } /Height:/ { h = $2 } /Override Redirect State: yes/ { menu = 1 }
      END { if (menu && w > 20 && h > 20) { print x - x0, y - y0; exit 0 } exit 1 }' <<<"$info" && return
  done
  return 0
}

# Waits up to 20 s until the window's geometry is "x y width height".
e2e_wait_geometry() {
  local wanted=$1 what=$2 deadline seen
  deadline=$(($(e2e_now_ms) + 20000))
  while seen=$(e2e_geometry) && [[ $seen != "$wanted" ]]; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "$what: the window is at $seen, not $wanted"
    sleep 0.1
  done
  e2e_note "$what: $seen"
}

# Presses `keys` on the window until it is off the screen, as a user presses
# again when nothing happened: on a loaded display a key press can be lost.
# Up to three presses, 20 s each; E2E_PRESSED_AT is when the last one went.
e2e_press_until_closed() {
  local keys=$1 press deadline
  for press in 1 2 3; do
    e2e_activate
    E2E_PRESSED_AT=$(e2e_now_ms)
    e2e_key "$keys"
    deadline=$((E2E_PRESSED_AT + 20000))
    while (($(e2e_now_ms) < deadline)); do
      e2e_alive "$E2E_APP" || return 0
      e2e_window_shown || return 0
      sleep 0.05
    done
    e2e_note "the window was still shown 20 s after $keys (press $press)"
  done
  e2e_fail "the window stayed on the screen after three presses of $keys"
}

# A free TCP port on 127.0.0.1 (for a server the test asks KESTRIMO to open).
e2e_free_port() {
  node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); })'
}

# A throwaway certificate authority and a server certificate it signed for
# 127.0.0.1 and localhost, in `dir`: ca.pem, server.key, server.pem.
e2e_make_tls() {
  local dir=$1
  mkdir -p "$dir"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=KESTRIMO e2e test CA" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null || e2e_fail "cannot make the test CA"
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null || e2e_fail "cannot make the server key"
  printf '%s\n' "subjectAltName=IP:127.0.0.1,DNS:localhost" "basicConstraints=CA:FALSE" \
    "extendedKeyUsage=serverAuth" >"$dir/server.ext"
  openssl x509 -req -days 2 -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
    -CAcreateserial -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null ||
    e2e_fail "cannot sign the server certificate"
}

# Starts `program args…` as the KESTRIMO under test in a mount namespace of
# its own where the CA bundle that GnuTLS reads (glib-networking, hence
# WebKit's network process) is `ca`: there, and only there, the test CA is
# the one trusted authority. The machine's bundle is untouched. The process
# keeps its pid through unshare and sh (both exec).
e2e_launch_trusting() {
  local ca=$1
  shift
  e2e_launch unshare --mount --propagation private \
    sh -c 'mount --bind "$1" /etc/ssl/certs/ca-certificates.crt && shift && exec "$@"' sh "$ca" "$@"
}

# The bridge probe's report lines ("<context>\t<what>\t<outcome>").
e2e_results() { cat "$(e2e_data_root)/e2e-results.tsv" 2>/dev/null || true; }

# Waits up to `seconds` for the probe to report `what` in `context`.
e2e_wait_result() {
  local context=$1 what=$2 seconds=$3 deadline
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until e2e_results | awk -F'\t' -v c="$context" -v w="$what" '$1 == c && $2 == w { found = 1 } END { exit !found }'; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "the probe never reported \"$what\" in $context; its last lines:
$(e2e_results | tail -n 5)"
    sleep 0.2
  done
}

# The one outcome the probe reported for `what` in `context` must match the
# glob `expected`.
e2e_expect_result() {
  local context=$1 what=$2 expected=$3 outcomes
  outcomes=$(e2e_results | awk -F'\t' -v c="$context" -v w="$what" '$1 == c && $2 == w { print $3 }')
  [[ -n $outcomes && $outcomes != *$'\n'* ]] ||
    e2e_fail "$context: expected one outcome of \"$what\", got: ${outcomes:-none}"
  # shellcheck disable=SC2053 # `expected` is a pattern
  [[ $outcomes == $expected ]] || e2e_fail "$context: \"$what\" was answered \"$outcomes\", expected \"$expected\""
}

# The window's position and size on the screen: "X Y WIDTH HEIGHT". On
# Wayland that is the visible window (what the client names as its window
# geometry, without the shadow around it): sway draws no border. Under
# mutter the size is the one the program names, the position where its mark
# is; nothing while the mark is not on the screen.
e2e_geometry() {
  if e2e_on_mutter; then
    local position size
    position=$(e2e_wlm_position)
    size=$(e2e_wlm_size)
    [[ -n $position && -n $size ]] && echo "$position $size"
    return 0
  fi
  if e2e_on_sway; then
    e2e_wl_node | jq -r '.rect | "\(.x) \(.y) \(.width) \(.height)"'
    return
  fi
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# How many interactive moves and resizes the program has handed to the
# compositor so far (Wayland; 0 on X11), for e2e_wait_grab.
e2e_grabs_asked() {
  if e2e_on_wayland; then e2e_wl_grabs_asked; else echo 0; fi
}

# Waits until the compositor has taken the pointer for a move or resize the
# program asked for after `before` (e2e_grabs_asked) others. On Wayland the
# request carries no position: the compositor moves the dragged side by the
# pointer's travel from where the pointer is when it takes the grab, so a
# test moves on only then. On X11 the window manager starts from the
# press's own position (_NET_WM_MOVERESIZE carries it): nothing to wait for.
e2e_wait_grab() {
  e2e_on_wayland || return 0
  local before=$1 deadline
  deadline=$(($(e2e_now_ms) + 20000))
  until (($(e2e_wl_grabs_asked) > before)) && e2e_wl_grab_taken; do
    (($(e2e_now_ms) < deadline)) || { e2e_mouse_up; e2e_fail "the compositor took no move or resize"; }
    sleep 0.05
  done
}

# Drags with the primary button from (x, y) inside the window by (dx, dy)
# as a user does who waits for the window to follow: after the press the
# pointer passes the drag threshold and keeps nudging, button held, until the
# window has started moving (the page asks the shell through the bridge,
# which takes a while on a loaded machine, and a release before then ends
# the gesture); then it moves on to the target, rests there until the window
# has caught up (e2e_pointer_rest) and releases. On Wayland the pointer
# stays where it was pressed until the compositor has taken the grab
# (e2e_wait_grab), which the page asks for on the press (or, with a fifth
# argument, after that many pixels of travel, as drag regions do): the
# compositor moves the window by the pointer's travel from where it takes
# the grab.
e2e_drag_window() {
  local x=$1 y=$2 dx=$3 dy=$4 threshold=${5:-0} x0 y0 nx ny lead=10 nudge=0 step deadline grabs
  read -r x0 y0 _ _ < <(e2e_geometry)
  grabs=$(e2e_grabs_asked)
  e2e_mouse_move $((x0 + x)) $((y0 + y))
  e2e_mouse_down
  if e2e_on_wayland; then
    # A page that asks only once the pointer has travelled (a drag region's
    # threshold) gets that travel first; the window then trails the pointer
    # by it, as it does for a user.
    if ((threshold > 0)); then
      # Until the page has asked: a hand held past the threshold still
      # trembles, and a busy page may have taken only the press so far.
      deadline=$(($(e2e_now_ms) + 20000))
      until (($(e2e_grabs_asked) > grabs)); do
        e2e_mouse_move $((x0 + x + threshold + (++nudge % 2))) $((y0 + y))
        (($(e2e_now_ms) < deadline)) || break
        sleep 0.1
      done
    fi
    e2e_wait_grab "$grabs"
    lead=0
  fi
  deadline=$(($(e2e_now_ms) + 30000))
  while ((lead > 0)); do
    e2e_mouse_move $((x0 + x + lead + (++nudge % 2))) $((y0 + y + lead))
    read -r nx ny _ _ < <(e2e_geometry)
    ((nx != x0 || ny != y0)) && break
    (($(e2e_now_ms) < deadline)) || break
    sleep 0.05
  done
  for step in $(seq 1 20); do
    e2e_mouse_move $((x0 + x + lead + (dx - lead) * step / 20)) $((y0 + y + lead + (dy - lead) * step / 20))
    sleep 0.02
  done
  e2e_pointer_rest $((x0 + x + dx)) $((y0 + y + dy))
  e2e_mouse_up
}

# With the button still held at (x, y) of the screen after a drag, waits
# until the window has caught up with the pointer. On Wayland the
# compositor sends the client one new size at a time and computes the next
# one only on the pointer's next motion, so a motion that came while the
# client was still busy with the last size can be left unapplied: the
# pointer goes to the same point again, as a resting hand's small motions
# do, until the client has acknowledged every size it was sent and one more
# motion changes nothing. On X11 the window manager applies every motion.
e2e_pointer_rest() {
  e2e_on_wayland || return 0
  local x=$1 y=$2 deadline before after
  deadline=$(($(e2e_now_ms) + 20000))
  after=$(e2e_geometry)
  while :; do
    before=$after
    e2e_mouse_move "$x" "$y"
    until e2e_wl_configures_acked; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the program does not acknowledge its new size"
      sleep 0.02
    done
    after=$(e2e_geometry)
    [[ $after == "$before" ]] && return 0
    (($(e2e_now_ms) < deadline)) || e2e_fail "the window does not come to rest under the pointer"
  done
}

# How many answered bridge calls match the regular expression.
e2e_count_bridge_calls() { e2e_bridge_calls | grep -cE "$1" || true; }

# Presses at (x, y) of the window, waits until the page has started an edge
# resize (its desktop_begin_resize answered) and the window system has taken
# the grab, moves by (dx, dy) in steps, rests until the window has caught up
# and releases. Fails when the press starts no resize. Either display server.
e2e_edge_drag() {
  local x=$1 y=$2 dx=$3 dy=$4 x0 y0 step before deadline grabs
  local resized='^desktop_begin_resize .*\} resolved '
  read -r x0 y0 _ _ < <(e2e_geometry)
  before=$(e2e_count_bridge_calls "$resized")
  grabs=$(e2e_grabs_asked)
  e2e_mouse_move $((x0 + x)) $((y0 + y))
  e2e_mouse_down
  deadline=$(($(e2e_now_ms) + 20000))
  until (($(e2e_count_bridge_calls "$resized") > before)); do
    (($(e2e_now_ms) < deadline)) || { e2e_mouse_up; e2e_fail "the press at $x,$y started no resize"; }
    sleep 0.05
  done
  e2e_wait_grab "$grabs"
  for step in $(seq 1 10); do
    e2e_mouse_move $((x0 + x + dx * step / 10)) $((y0 + y + dy * step / 10))
    sleep 0.02
  done
  e2e_pointer_rest $((x0 + x + dx)) $((y0 + y + dy))
  e2e_mouse_up
}
