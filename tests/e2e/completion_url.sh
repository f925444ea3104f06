#!/usr/bin/env bash
# The sign-in completion link, opened through the desktop (the entry
# registered as the kestrimo: handler, as tools/run does), reaches the
# running KESTRIMO through a second launch: the exact link un-minimizes,
# shows and focuses the window; the link with a query does nothing.
source "$(dirname "$0")/lib.sh"
e2e_setup

program=$(e2e_prefix '{}')
applications=$XDG_DATA_HOME/applications
mkdir -p "$applications"
sed -e "s|^Exec=.*|Exec=\"$program\" %u|" \
  "$KESTRIMO_DIST/share/applications/com.norvale.kestrimo.desktop" >"$applications/com.norvale.kestrimo.desktop"
xdg-mime default com.norvale.kestrimo.desktop x-scheme-handler/kestrimo

e2e_launch "$program"
e2e_wait_window 30
e2e_wait_event '^request /seen' 20

# Opens `url` the way a browser hands a link to the desktop, and waits for
# the launch it causes (a second KESTRIMO) to hand it over and end.
open_link() {
  gio open "$1"
  local tries=0
  while pgrep -f "^$program kestrimo://" >/dev/null; do
    ((++tries < 600)) || e2e_fail "the second launch for $1 did not end"
    sleep 0.05
  done
  kill -0 "$E2E_APP" 2>/dev/null || e2e_fail "the running KESTRIMO ended"
}

minimize() {
  xdotool windowminimize --sync "$E2E_WINDOW"
  [[ $(e2e_map_state "$E2E_WINDOW") == IsUnMapped ]] || e2e_fail "the window did not minimize"
}

minimize
open_link "kestrimo://auth/feishu/complete?code=1"
# The running KESTRIMO has had the link since the second launch ended; the
# window stays down all the while we watch.
watch_until=$(($(e2e_now_ms) + 2000))
while (($(e2e_now_ms) < watch_until)); do
  [[ $(e2e_map_state "$E2E_WINDOW") == IsUnMapped ]] || e2e_fail "the link with a query brought the window back"
  sleep 0.1
done
e2e_note "the completion link with a query left the window minimized"

open_link "kestrimo://auth/feishu/complete"
tries=0
until [[ $(e2e_map_state "$E2E_WINDOW") == IsViewable && $(xdotool getactivewindow 2>/dev/null) == "$E2E_WINDOW" ]]; do
  ((++tries < 400)) || e2e_fail "the window is $(e2e_map_state "$E2E_WINDOW") and not active after the completion link"
  sleep 0.05
done
e2e_note "the completion link brought the window back and focused it"

[[ $(pgrep -c -f "^$program" || true) == 1 ]] || e2e_fail "more than one KESTRIMO runs"
kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
