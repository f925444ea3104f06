# shellcheck shell=bash
# Shared steps of KESTRIMO's end-to-end tests: a private desktop per test
# (Xvfb, a D-Bus session bus, the openbox window manager, a fresh HOME and XDG
# directories), test prefixes with scenario runtimes, and observation from
# outside: windows through xdotool/xwininfo, pixels through ImageMagick, page
# text through the accessibility bus, processes through /proc.
#
# Needs KESTRIMO_DIST (the staged build/dist) and E2E_ATSPI_TEXT (the
# e2e_atspi_text helper); CTest passes both.
set -euo pipefail

E2E_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
: "${KESTRIMO_DIST:?KESTRIMO_DIST must name the staged build/dist}"
: "${E2E_ATSPI_TEXT:?E2E_ATSPI_TEXT must name the e2e_atspi_text helper}"

E2E_ROOT="" E2E_APP="" E2E_WINDOW=""
E2E_HELPERS=()

e2e_note() { echo "-- $*" >&2; }
e2e_fail() {
  echo "FAIL: $*" >&2
  if [[ -n $E2E_ROOT && -f $E2E_ROOT/kestrimo.log ]]; then
    echo "--- kestrimo output:" >&2
    tail -n 30 "$E2E_ROOT/kestrimo.log" >&2
  fi
  exit 1
}
e2e_now_ms() { date +%s%3N; }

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

  e2e_start_x_server
  # The standard session configuration: the accessibility bus that the page
  # text is read through is started on demand by it.
  e2e_start_reporting dbus-daemon --session --nofork --print-address=3
  export DBUS_SESSION_BUS_ADDRESS=$E2E_LAST_LINE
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

# Starts `program args…` as the KESTRIMO under test.
e2e_launch() {
  "$@" >>"$E2E_ROOT/kestrimo.log" 2>&1 &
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

# The visible main window of the KESTRIMO under test, or nothing.
e2e_visible_window() {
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
}

e2e_map_state() { xwininfo -id "$1" | awk '/Map State:/ { print $3 }'; }

# "#RRGGBB" shown on the screen at (x, y) of the window's inside.
e2e_pixel() {
  local x=$1 y=$2 X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
  import -window root -crop "1x1+$((X + x))+$((Y + y))" -depth 8 txt:- |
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
  xdotool windowactivate --sync "$E2E_WINDOW" >/dev/null 2>&1 || true
  local tries=0
  until [[ $(xdotool getactivewindow 2>/dev/null) == "$E2E_WINDOW" ]]; do
    ((++tries < 400)) || e2e_fail "the window does not take the focus"
    sleep 0.05
  done
}

# Presses `keys` on the window until it is off the screen, as a user presses
# again when nothing happened: on a loaded display a key press can be lost.
# Up to three presses, 20 s each; E2E_PRESSED_AT is when the last one went.
e2e_press_until_closed() {
  local keys=$1 press deadline state
  for press in 1 2 3; do
    e2e_activate
    E2E_PRESSED_AT=$(e2e_now_ms)
    xdotool key --clearmodifiers "$keys"
    deadline=$((E2E_PRESSED_AT + 20000))
    while (($(e2e_now_ms) < deadline)); do
      e2e_alive "$E2E_APP" || return 0
      state=$(e2e_map_state "$E2E_WINDOW" 2>/dev/null || true)
      [[ $state == IsViewable ]] || return 0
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

# The window's position and size on the screen: "X Y WIDTH HEIGHT".
e2e_geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$E2E_WINDOW")"
  echo "$X $Y $WIDTH $HEIGHT"
}

# Drags with the primary button from (x, y) inside the window by (dx, dy)
# as a user does who waits for the window to follow: after the press the
# pointer passes the drag threshold and keeps nudging, button held, until the
# window has started moving (the page asks the shell through the bridge,
# which takes a while on a loaded machine, and a release before then ends
# the gesture); then it moves on to the target and releases.
e2e_drag_window() {
  local x=$1 y=$2 dx=$3 dy=$4 x0 y0 nx ny lead=10 nudge=0 step deadline
  read -r x0 y0 _ _ < <(e2e_geometry)
  xdotool mousemove $((x0 + x)) $((y0 + y)) mousedown 1
  deadline=$(($(e2e_now_ms) + 30000))
  while :; do
    xdotool mousemove $((x0 + x + lead + (++nudge % 2))) $((y0 + y + lead))
    read -r nx ny _ _ < <(e2e_geometry)
    ((nx != x0 || ny != y0)) && break
    (($(e2e_now_ms) < deadline)) || break
    sleep 0.05
  done
  for step in $(seq 1 20); do
    xdotool mousemove $((x0 + x + lead + (dx - lead) * step / 20)) $((y0 + y + lead + (dy - lead) * step / 20))
    sleep 0.02
  done
  xdotool mouseup 1
}
