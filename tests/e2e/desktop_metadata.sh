#!/usr/bin/env bash
# What desktops and software centres read of the staged build: the desktop
# entry passes desktop-file-validate, the AppStream metainfo passes
# appstreamcli's pedantic validation and names that entry as its launchable,
# and the manual page is there and renders without a troff warning.
set -euo pipefail
: "${KESTRIMO_DIST:?KESTRIMO_DIST must name the staged build/dist}"
fail() { echo "FAIL: $*" >&2; exit 1; }
entry=$KESTRIMO_DIST/share/applications/com.norvale.kestrimo.desktop
metainfo=$KESTRIMO_DIST/share/metainfo/com.norvale.kestrimo.metainfo.xml
manual=$KESTRIMO_DIST/share/man/man1/kestrimo.1

desktop-file-validate "$entry" || fail "desktop-file-validate refuses $entry"
# --no-net: the homepage need not be reachable from the test machine.
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli refuses $metainfo"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[[ $launchable == "$(basename "$entry")" ]] || fail "the metainfo launches '$launchable', not $(basename "$entry")"

[[ -f $manual ]] || fail "no manual page at $manual"
for option in --automation --help --version; do
  grep -q -- "${option//-/\\\\-}" "$manual" || fail "the manual page does not name $option"
done
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "troff warnings in the manual page: $warnings"
fi
echo "desktop entry, metainfo and manual page are valid"
