#!/usr/bin/env bash
# Checks first_frame's verdicts on sequences of frames whose content is
# known: grids grabbed from the program (bench/first_frame_grids/: the task
# board settled, the task board while the window was still inactive, its
# sidebar material in the lighter shade, and the start-up failure page) and
# fills of one colour (black: nothing drawn; the material's two shades;
# white). Frames are 10 ms apart from 0; the last is the settled page.
#
#   bench/first_frame_check.sh [first_frame]   (default build/bench/first_frame)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
first_frame=${1:-$here/../build/bench/first_frame}
grids=$here/first_frame_grids
work=$(mktemp -d /tmp/first-frame-check.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One frame's points: a fixture, `fill:RRGGBB`, or `bare:<fixture>` (the
# fixture with every point that is not white or the material made white:
# its backgrounds without text, icons or marks).
frame() {
  case $1 in
    fill:*) echo "${1#fill:}*10240" ;;
    bare:*) tr ' ' '\n' <"$grids/${1#bare:}.txt" |
      awk -F'*' '{ c = $1; if (c != "FFFFFF" && c != "E9E9EB" && c != "F4F4F5") c = "FFFFFF"; print (NF > 1) ? c "*" $2 : c }' |
      paste -sd' ' - ;;
    *) cat "$grids/$1.txt" ;;
  esac
}

# name | frames | what the report must say (its lines, in order; `-` for
# a line it must not have) | exit status
cases=(
  "nothing drawn, the material, then the page|fill:000000 fill:F4F4F5 board board|first uniform #000000;drawn 20;page 20;before #000000,#F4F4F5|0"
  "white, the start-up failure page, then the page|fill:FFFFFF startup_failure board board|first uniform #FFFFFF;drawn 20;page 20;before #FFFFFF|0"
  "the page at once|board board|first page #FFFFFF;drawn 0;page 0;before -|0"
  "the page while the window is inactive is the page|fill:E9E9EB board_inactive board|first uniform #E9E9EB;drawn 10;page 10;before #E9E9EB|0"
  "backgrounds without content are not the page|bare:board bare:board board|first other #FFFFFF;drawn 0;page 20;before other|0"
  "the material to the end: no page|fill:F4F4F5 fill:E9E9EB|first uniform #F4F4F5;-drawn;-page|1"
  "a white page cannot be told from a fill|fill:000000 startup_failure|first uniform #000000;-drawn;-page|1"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name frames expected status <<<"$entry"
  file=$work/grids.txt
  : >"$file"
  ms=0
  for f in $frames; do
    echo "$ms $(frame "$f")" >>"$file"
    ms=$((ms + 10))
  done
  actual_status=0
  report=$("$first_frame" replay "$file") || actual_status=$?
  problems=()
  [[ $actual_status == "$status" ]] || problems+=("exit status $actual_status, not $status")
  IFS=';' read -ra lines <<<"$expected"
  for line in "${lines[@]}"; do
    if [[ $line == -* ]]; then
      ! grep -qE "^${line#-}( |$)" <<<"$report" || problems+=("has a ${line#-} line")
    else
      grep -qE "^$line( |$)" <<<"$report" || problems+=("no line '$line'")
    fi
  done
  if ((${#problems[@]})); then
    failures=$((failures + 1))
    printf 'FAIL %s: %s\n%s\n' "$name" "$(IFS=';'; echo "${problems[*]}")" "$report"
  else
    echo "ok   $name"
  fi
done
exit $((failures > 0))
