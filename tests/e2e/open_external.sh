#!/usr/bin/env bash
# desktop_open_external through the real bridge, from the runtime's page,
# with the desktop's https handler replaced by a recorder (a desktop entry in
# the test's HOME, made the default for x-scheme-handler/https, whose Exec
# appends its argument to a file). The Feishu authorization entry opens, as
# the URL parser serialises it; every other URL is answered with its
# message and opens nothing.
source "$(dirname "$0")/lib.sh"
e2e_setup

opened=$E2E_ROOT/opened-urls.txt
applications=$XDG_DATA_HOME/applications
mkdir -p "$applications"
cat >"$E2E_ROOT/record-url" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >>"$opened"
EOF
chmod +x "$E2E_ROOT/record-url"
cat >"$applications/e2e-url-recorder.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=E2E URL recorder
Exec=$E2E_ROOT/record-url %u
MimeType=x-scheme-handler/https;
NoDisplay=true
EOF
update-desktop-database "$applications"
xdg-mime default e2e-url-recorder.desktop x-scheme-handler/https
[[ $(xdg-mime query default x-scheme-handler/https) == e2e-url-recorder.desktop ]] ||
  e2e_fail "the recorder is not the https handler"

repeat() { printf "%${2}s" "" | tr ' ' "$1"; }
H32=$(repeat h 30)-_        # 32 bytes of the allowed alphabet
C43=$(repeat C 40)0-_       # 43 bytes
H128=$(repeat H 128)
C128=$(repeat c 128)
entry=https://auth.kestrimo.com/auth/feishu/start
query="client=desktop&handoff=$H32&challenge=$C43"
refused="rejected Only the KESTRIMO Feishu authorization entry may open externally"

# name | URL the page passes | expected answer, or "opens <what the system gets>"
cases=(
  "the entry|$entry?$query|opens $entry?$query"
  "pairs in another order|$entry?challenge=$C43&client=desktop&handoff=$H32|opens $entry?challenge=$C43&client=desktop&handoff=$H32"
  "an explicit port|https://auth.kestrimo.com:8443/auth/feishu/start?$query|opens https://auth.kestrimo.com:8443/auth/feishu/start?$query"
  "the default port written out|https://auth.kestrimo.com:443/auth/feishu/start?$query|opens $entry?$query"
  "scheme and host in capitals|HTTPS://AUTH.KESTRIMO.COM/auth/feishu/start?$query|opens $entry?$query"
  "percent-encoded values|$entry?client=%64esktop&handoff=%68%68$(repeat h 28)-_&challenge=$C43|opens $entry?client=%64esktop&handoff=%68%68$(repeat h 28)-_&challenge=$C43"
  "the longest values|$entry?client=desktop&handoff=$H128&challenge=$C128|opens $entry?client=desktop&handoff=$H128&challenge=$C128"
  "http|http://auth.kestrimo.com/auth/feishu/start?$query|$refused"
  "another host|https://kestrimo.com/auth/feishu/start?$query|$refused"
  "a user name|https://user@auth.kestrimo.com/auth/feishu/start?$query|$refused"
  "a trailing slash|$entry/?$query|$refused"
  "the path in other case|https://auth.kestrimo.com/Auth/feishu/start?$query|$refused"
  "an extra pair|$entry?$query&extra=1|$refused"
  "a second client|$entry?$query&client=desktop|$refused"
  "no challenge|$entry?client=desktop&handoff=$H32|$refused"
  "a 31-byte handoff|$entry?client=desktop&handoff=${H32:1}&challenge=$C43|$refused"
  "a 129-byte handoff|$entry?client=desktop&handoff=${H128}h&challenge=$C43|$refused"
  "a 42-byte challenge|$entry?client=desktop&handoff=$H32&challenge=${C43:1}|$refused"
  "a 129-byte challenge|$entry?client=desktop&handoff=$H32&challenge=${C128}c|$refused"
  "= in the handoff|$entry?client=desktop&handoff=${H32:1}=&challenge=$C43|$refused"
  ". in the handoff|$entry?client=desktop&handoff=${H32:1}.&challenge=$C43|$refused"
  "a trailing #|$entry?$query#|$refused"
  "a relative reference|/auth/feishu/start?$query|rejected relative URL without a base"
)

calls=""
for case in "${cases[@]}"; do
  IFS='|' read -r _ url _ <<<"$case"
  calls+="${calls:+, }[\"desktop_open_external\", {\"url\": \"$url\"}]"
done
program=$(e2e_prefix "{\"probe\": true, \"contexts\": [\"product\"], \"calls\": [$calls]}")
e2e_launch "$program"
e2e_wait_result product complete 60

expected_opened=()
for case in "${cases[@]}"; do
  IFS='|' read -r name url expected <<<"$case"
  what="desktop_open_external {\"url\":\"$url\"}"
  if [[ $expected == "opens "* ]]; then
    e2e_expect_result product "$what" "resolved null"
    expected_opened+=("${expected#opens }")
  else
    e2e_expect_result product "$what" "$expected"
  fi
  e2e_note "$name: ${expected%%\?*}"
done

# The recorder runs once per opened URL, each on its own: wait for all.
deadline=$(($(e2e_now_ms) + 20000))
until [[ $(wc -l <"$opened" 2>/dev/null || echo 0) -ge ${#expected_opened[@]} ]]; do
  (($(e2e_now_ms) < deadline)) || e2e_fail "the recorder got $(wc -l <"$opened" 2>/dev/null || echo 0) of ${#expected_opened[@]} URLs"
  sleep 0.1
done
diff <(printf '%s\n' "${expected_opened[@]}" | sort) <(sort "$opened") >&2 ||
  e2e_fail "the desktop was asked to open other URLs than the entries (above: - expected, + opened)"
e2e_note "${#expected_opened[@]} entries opened as serialised; nothing else was opened"

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
