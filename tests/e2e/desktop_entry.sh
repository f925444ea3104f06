#!/usr/bin/env bash
# The staged desktop entry is valid and declares what the desktop needs to
# hand kestrimo: links to KESTRIMO.
set -euo pipefail
entry=${KESTRIMO_DIST:?}/share/applications/com.norvale.kestrimo.desktop
desktop-file-validate "$entry"
for line in 'Name=KESTRIMO' 'MimeType=x-scheme-handler/kestrimo;' 'Icon=com.norvale.kestrimo' \
  'StartupWMClass=kestrimo' 'Type=Application'; do
  grep -qxF "$line" "$entry" || { echo "FAIL: $entry lacks $line" >&2; exit 1; }
done
grep -qE '^Exec=.*kestrimo %u$' "$entry" || { echo "FAIL: Exec does not pass the URL (%u)" >&2; exit 1; }
