# shellcheck shell=bash
# The Wayland desktop of an end-to-end test, sourced by ../lib.sh when
# E2E_DISPLAY=wayland: headless sway (wlroots' headless backend, software
# rendering) with one 1920×1200 output, no Xwayland (so a client that is not
# a native Wayland one cannot show a window at all), no borders, every
# window floating (so it can be moved and resized freely), and a seat with a
# pointer and keyboard from the e2e_wl_input helper. Its readers of
# KESTRIMO's Wayland log (e2e_wl_requests and the ones after it) serve the
# mutter desktop (mutter.sh) as well.
#
# sway refuses to run as root: a test run as root starts it as the
# unprivileged user `nobody` (always there on Debian) through setpriv, in a
# runtime folder of its own that it owns. The test's own processes (KESTRIMO, grim, swaymsg) run as
# the test's user with the test's XDG_RUNTIME_DIR, where a link leads to
# sway's display socket.

E2E_WL_OUTPUT=1920x1200
E2E_WL_SWAY="" E2E_WL_INPUT_PID="" E2E_WL_TO="" E2E_WL_FROM=""

# Starts sway and the input helper; exports WAYLAND_DISPLAY, SWAYSOCK and
# GDK_BACKEND=wayland, and WAYLAND_DEBUG=client so that KESTRIMO's log holds
# every request it sends (e2e_wl_requests).
e2e_wl_start() {
  : "${E2E_WL_INPUT:?E2E_WL_INPUT must name the e2e_wl_input helper}"
  local dir=$E2E_ROOT/sway config deadline socket="" as_user=()
  mkdir -m 700 "$dir"
  if [[ $(id -u) -eq 0 ]]; then
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    # sway's user passes through the test's folder to its own.
    chmod 711 "$E2E_ROOT"
    chown nobody: "$dir"
  fi
  config=$E2E_ROOT/sway.config
  cat >"$config" <<EOF
xwayland disable
output HEADLESS-1 resolution $E2E_WL_OUTPUT position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
for_window [app_id=".*"] floating enable
EOF
  chmod 644 "$config"
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir" SWAYSOCK="$dir/ipc.sock" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway --config "$config" >"$E2E_ROOT/sway.log" 2>&1 &
  E2E_WL_SWAY=$!
  E2E_HELPERS+=("$E2E_WL_SWAY")
  export SWAYSOCK=$dir/ipc.sock
  deadline=$(($(e2e_now_ms) + 30000))
  until [[ -n $socket ]] && swaymsg -t get_outputs >/dev/null 2>&1; do
    socket=$(find "$dir" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
    kill -0 "$E2E_WL_SWAY" 2>/dev/null || e2e_fail "sway ended at start: $(tail -n 5 "$E2E_ROOT/sway.log")"
    (($(e2e_now_ms) < deadline)) || e2e_fail "sway did not start within 30 s: $(tail -n 5 "$E2E_ROOT/sway.log")"
    sleep 0.05
  done

  # Clients find the display in their own runtime folder, where WebKit's
  # web-process sandbox looks for it too (it binds
  # $XDG_RUNTIME_DIR/$WAYLAND_DISPLAY into its namespace).
  ln -s "$dir/$socket" "$XDG_RUNTIME_DIR/$socket"
  export WAYLAND_DISPLAY=$socket

  # The helper reads commands from one FIFO and answers on another.
  mkfifo "$E2E_ROOT/wl_input.in" "$E2E_ROOT/wl_input.out"
  "$E2E_WL_INPUT" "$E2E_WL_OUTPUT" <"$E2E_ROOT/wl_input.in" >"$E2E_ROOT/wl_input.out" 2>>"$E2E_ROOT/wl_input.log" &
  E2E_WL_INPUT_PID=$!
  E2E_HELPERS+=("$E2E_WL_INPUT_PID")
  exec {E2E_WL_TO}>"$E2E_ROOT/wl_input.in" {E2E_WL_FROM}<"$E2E_ROOT/wl_input.out"
  local ready=""
  read -r -t 20 ready <&"$E2E_WL_FROM" || true
  [[ $ready == ready ]] || e2e_fail "e2e_wl_input did not start: $(tail -n 5 "$E2E_ROOT/wl_input.log")"
  export GDK_BACKEND=wayland WAYLAND_DEBUG=client
}

e2e_wl_stop() {
  if [[ -n $E2E_WL_TO ]]; then
    exec {E2E_WL_TO}>&- {E2E_WL_FROM}<&-
    E2E_WL_TO=""
  fi
}

# Sends one command to the input helper (see wl_input.c) and waits until
# the compositor has handled it.
e2e_wl() {
  local reply=""
  echo "$*" >&"$E2E_WL_TO"
  read -r -t 30 reply <&"$E2E_WL_FROM" || true
  [[ $reply == ok ]] || e2e_fail "input \"$*\": ${reply:-no answer} $(tail -n 3 "$E2E_ROOT/wl_input.log")"
}

# sway's tree of outputs, workspaces and windows (JSON).
e2e_wl_tree() { swaymsg -t get_tree 2>/dev/null || true; }

# The tree's node of the window E2E_WINDOW (JSON), or nothing.
e2e_wl_node() {
  e2e_wl_tree | jq -c --argjson id "${E2E_WINDOW:-0}" 'first(.. | objects | select(.id? == $id)) // empty'
}

# The Wayland requests KESTRIMO has sent so far, one a line without the
# time stamp: "xdg_toplevel@31.set_min_size(972, 628)".
e2e_wl_requests() {
  sed -n 's/^\[ *[0-9]*\.[0-9]*\] *-> //p' "$E2E_ROOT/kestrimo.log" 2>/dev/null || true
}

# How many interactive moves and resizes (xdg_toplevel.move / .resize) the
# program has asked the compositor for.
e2e_wl_grabs_asked() { e2e_wl_requests | grep -cE '^xdg_toplevel@[0-9]+\.(move|resize)\(' || true; }

# Whether the compositor has taken the pointer for the newest of them: when
# it does, it ends the program's pointer focus (wl_pointer.leave).
e2e_wl_grab_taken() {
  awk '/^\[ *[0-9]+\.[0-9]+\] +-> xdg_toplevel@[0-9]+\.(move|resize)\(/ { asked = 1; taken = 0 }
       asked && /^\[ *[0-9]+\.[0-9]+\] wl_pointer@[0-9]+\.leave\(/ { taken = 1 }
       END { exit !taken }' "$E2E_ROOT/kestrimo.log"
}

# Whether the program has acknowledged every configure (new size or state)
# the compositor sent it.
e2e_wl_configures_acked() {
  awk '/^\[ *[0-9]+\.[0-9]+\] xdg_surface@[0-9]+\.configure\(/ { split($0, p, /[()]/); sent = p[2] + 0 }
       /^\[ *[0-9]+\.[0-9]+\] +-> xdg_surface@[0-9]+\.ack_configure\(/ { split($0, p, /[()]/); acked = p[2] + 0 }
       END { exit !(acked >= sent) }' "$E2E_ROOT/kestrimo.log"
}
