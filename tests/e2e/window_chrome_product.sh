#!/usr/bin/env bash
# The built program with the reference runtime: the window buttons sit on the
# product page's anchor (the close button centred 20 px from the left, level
# with the page title in the 44 px header) and stay there when the window is
# resized. On X11 and on Wayland (E2E_DISPLAY).
source "$(dirname "$0")/lib.sh"
e2e_setup

readonly CLOSE="#FF5F57" MINIMIZE="#FEBC2E" MAXIMIZE="#28C840"

e2e_launch "$KESTRIMO_DIST/bin/kestrimo"
e2e_wait_window 60
e2e_wait_text "任务看板" 20 >/dev/null

# The rows of column x where the screen shows `colour`, as "first last".
column_run() {
  local x=$1 colour=$2 X Y
  read -r X Y _ _ < <(e2e_geometry)
  e2e_screenshot "1x44+$((X + x))+$Y" | convert png:- -depth 8 txt:- |
    awk -v c="$colour" 'index($0, c) { split($1, at, "[,:]"); if (first == "") first = at[2]; last = at[2] }
                        END { if (first != "") print first, last }'
}

# Waits until the close button's column shows it; sets CENTRE_Y.
find_buttons() {
  local deadline run first last
  deadline=$(($(e2e_now_ms) + 20000))
  until run=$(column_run 20 "$CLOSE") && [[ -n $run ]]; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "no close button in the header at x 20"
    sleep 0.1
  done
  read -r first last <<<"$run"
  CENTRE_Y=$(((first + last + 1) / 2))
  ((CENTRE_Y > 8 && CENTRE_Y < 36)) || e2e_fail "the buttons' centre is at y $CENTRE_Y, outside the header"
  # Off the symbols, 5 px above the centre, 23 px apart: close, minimise, maximise.
  e2e_wait_pixel 20 $((CENTRE_Y - 5)) "$CLOSE" 20
  e2e_wait_pixel 43 $((CENTRE_Y - 5)) "$MINIMIZE" 20
  e2e_wait_pixel 66 $((CENTRE_Y - 5)) "$MAXIMIZE" 20
  # Centred on x 20: its solid fill spans pixels 15 to 24 of its middle row,
  # the anti-aliased rim lies just outside on both sides.
  [[ $(e2e_pixel 15 "$CENTRE_Y") == "$CLOSE" && $(e2e_pixel 24 "$CENTRE_Y") == "$CLOSE" &&
     $(e2e_pixel 14 "$CENTRE_Y") != "$CLOSE" && $(e2e_pixel 25 "$CENTRE_Y") != "$CLOSE" ]] ||
    e2e_fail "the close button is not centred on x 20"
  e2e_note "buttons at x 20, 43, 66, y $CENTRE_Y"
}

find_buttons
before=$CENTRE_Y
read -r x0 y0 _ _ < <(e2e_geometry)
e2e_window_resize 1100 720
e2e_wait_geometry "$x0 $y0 1100 720" "resized"
find_buttons
((CENTRE_Y == before)) || e2e_fail "after the resize the buttons moved from y $before to $CENTRE_Y"

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
