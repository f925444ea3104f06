# shellcheck shell=bash
# The GNOME desktop of an end-to-end test, sourced by ../lib.sh when
# E2E_DISPLAY=wayland-mutter: mutter, GNOME's compositor, as a Wayland
# display server with no Xwayland (--no-x11, so a client that is not a native
# Wayland one cannot show a window at all), nested in a private Xvfb
# (--nested: its one output, a dummy monitor of MUTTER_DEBUG_DUMMY_MODE_SPECS,
# is an X window at the X screen's top-left corner). Unlike sway, mutter
# minimises and maximises windows.
#
# The X tools reach the nested output: xdotool's pointer and keys go to
# mutter, which hands them to its Wayland clients, and ImageMagick's `import`
# photographs what mutter shows. Mutter has no window list to ask (that is
# GNOME Shell's), so what the tests need to know about the window comes from
# the program's own Wayland log (WAYLAND_DEBUG=client: the sizes and states
# mutter configures it with, what it asks of mutter) and from the screen's
# pixels: the window is found by a mark on it (e2e_wlm_mark).

E2E_WLM_OUTPUT=1920x1200
E2E_WLM_MARK=""

# Starts mutter on the running X server and session bus; exports
# WAYLAND_DISPLAY, GDK_BACKEND=wayland and WAYLAND_DEBUG=client (KESTRIMO's
# log then holds every request it sends and event it gets). DISPLAY stays
# for the X tools; e2e_launch starts KESTRIMO without it.
e2e_wlm_start() {
  local socket=kestrimo-e2e deadline mutter info=""
  MUTTER_DEBUG_DUMMY_MODE_SPECS=$E2E_WLM_OUTPUT GSETTINGS_BACKEND=memory \
    mutter --nested --wayland --no-x11 --wayland-display="$socket" >"$E2E_ROOT/mutter.log" 2>&1 &
  mutter=$!
  E2E_HELPERS+=("$mutter")
  # Ready once its socket is there and its output's window is on the X
  # screen, at the top-left corner and of the output's size.
  deadline=$(($(e2e_now_ms) + 30000))
  until [[ -S $XDG_RUNTIME_DIR/$socket && $info == *"Map State: IsViewable"* ]]; do
    kill -0 "$mutter" 2>/dev/null || e2e_fail "mutter ended at start: $(tail -n 5 "$E2E_ROOT/mutter.log")"
    (($(e2e_now_ms) < deadline)) || e2e_fail "mutter did not start within 30 s: $(tail -n 5 "$E2E_ROOT/mutter.log")"
    sleep 0.05
    info=$(xwininfo -name mutter 2>/dev/null || true)
  done
  local width height x y
  width=$(awk '/Width:/ { print $2 }' <<<"$info")
  height=$(awk '/Height:/ { print $2 }' <<<"$info")
  x=$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")
  [[ "${width}x$height+$x+$y" == "$E2E_WLM_OUTPUT+0+0" ]] ||
    e2e_fail "mutter's output is ${width}x$height+$x+$y, not $E2E_WLM_OUTPUT+0+0"
  export WAYLAND_DISPLAY=$socket GDK_BACKEND=wayland WAYLAND_DEBUG=client
}

# Names the mark the window is found by: a disc of `colour` ("#RRGGBB")
# centred at (x, y) of the window's inside, the only thing of that colour on
# the screen.
e2e_wlm_mark() { E2E_WLM_MARK="$1 $2 $3"; }

# The position of the window's inside on the screen, "X Y", found by the
# mark: the centre of the box around the pixels of its colour, less the
# mark's place in the window. Nothing while the mark is not on the screen
# (the window is not), or no round one is (the window is on its way).
e2e_wlm_position() {
  [[ -n $E2E_WLM_MARK ]] || e2e_fail "the test named no mark to find the window by (e2e_wlm_mark)"
  local colour x y box
  read -r colour x y <<<"$E2E_WLM_MARK"
  # Uncompressed: a PNG of the whole screen takes seconds on a busy machine.
  box=$(import -window root ppm:- 2>/dev/null |
    convert ppm:- -fill black +opaque "$colour" -fill white -opaque "$colour" -trim \
      -format '%w %h %X %Y' info:- 2>/dev/null) || return 0
  # The box's corner and size count whole pixels, so its centre is at
  # corner + size / 2; trimming an image without the colour leaves -1 -1.
  awk -v mx="$x" -v my="$y" '$1 == $2 && $3 >= 0 && $4 >= 0 {
      printf "%d %d\n", $3 + $1 / 2 - mx, $4 + $2 / 2 - my }' <<<"$box"
}

# The size of the visible window as the program last named it
# (xdg_surface.set_window_geometry: the window without its shadow), "W H".
e2e_wlm_size() {
  e2e_wl_requests | sed -n 's/^xdg_surface@[0-9]*\.set_window_geometry([0-9-]*, [0-9-]*, \([0-9]*\), \([0-9]*\))$/\1 \2/p' |
    tail -n 1
}

# The newest size mutter configured the toplevel with, "W H" (0 0: the
# client's choice).
e2e_wlm_configured_size() {
  sed -n 's/^\[ *[0-9]*\.[0-9]*\] xdg_toplevel@[0-9]*\.configure(\([0-9]*\), \([0-9]*\), .*$/\1 \2/p' \
    "$E2E_ROOT/kestrimo.log" 2>/dev/null | tail -n 1
}
