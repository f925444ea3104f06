#!/usr/bin/env bash
# Who may call what over the command bridge of the built program: each of
# the five commands, the two built-ins and an unknown name, sent through
# window.__kestrimoIpc.invoke by the bridge probe (runtime/probe.js), once
# with arguments that the command layer refuses and once with arguments the
# operation takes. A call that passes the permission check is answered with
# the argument error (so it does nothing), or by the operation itself; a
# refused one with "command `X` is not allowed on this page" either way.
#   bridge_permissions.sh pages         the runtime's page at
#       http://127.0.0.1:<port> (allowed), the same page at localhost, at
#       another loopback address and over https on 127.0.0.1 (refused), each
#       with a same-origin frame (which calls as its top document, through
#       parent.__kestrimoIpc) and a cross-origin one (which reaches nothing)
#   bridge_permissions.sh startup-page  the embedded startup page (allowed),
#       kept by a runtime that never becomes ready; the probe is started
#       there through WebKit's remote inspector
source "$(dirname "$0")/lib.sh"
e2e_setup

readonly COMMANDS=(desktop_begin_resize desktop_browser desktop_open_external desktop_set_sidebar_appearance
  desktop_sync_traffic_lights shell_start_dragging shell_set_zoom desktop_no_such_command)

# What an allowed call of the probe is answered with: the command layer's
# argument error naming the first key (the probe sends {} and, to
# shell_start_dragging, a string for its optional flag), or for the unknown
# name the no-such-command error. desktop_browser's reading of the rest of
# its request is its own, so only the naming part is fixed for it.
allowed_answer() {
  case $1 in
    desktop_begin_resize) echo 'rejected invalid argument `edge` for command `desktop_begin_resize`: the argument is missing' ;;
    desktop_browser) echo 'rejected invalid argument `request` for command `desktop_browser`: *' ;;
    desktop_open_external) echo 'rejected invalid argument `url` for command `desktop_open_external`: the argument is missing' ;;
    desktop_set_sidebar_appearance) echo 'rejected invalid argument `dark` for command `desktop_set_sidebar_appearance`: the argument is missing' ;;
    desktop_sync_traffic_lights) echo 'rejected invalid argument `x` for command `desktop_sync_traffic_lights`: the argument is missing' ;;
    shell_start_dragging) echo 'rejected invalid argument `toggleMaximize` for command `shell_start_dragging`: invalid type: expected a boolean, found a string' ;;
    shell_set_zoom) echo 'rejected invalid argument `label` for command `shell_set_zoom`: the argument is missing' ;;
    desktop_no_such_command) echo 'rejected unknown command `desktop_no_such_command`' ;;
  esac
}
# What the operation answers a page that may call it: the chrome commands
# and the zoom do their work (null), and so does closing a browser view that
# is not there; desktop_open_external refuses a URL that is not the
# authorization entry with its own message.
readonly OPERATIONS=(desktop_begin_resize desktop_browser desktop_open_external desktop_set_sidebar_appearance
  desktop_sync_traffic_lights shell_set_zoom)
operation_answer() {
  case $1 in
    desktop_begin_resize | desktop_browser | desktop_set_sidebar_appearance | desktop_sync_traffic_lights | shell_set_zoom)
      echo 'resolved null' ;;
    desktop_open_external) echo 'rejected Only the KESTRIMO Feishu authorization entry may open externally' ;;
  esac
}
refused_answer() { echo "rejected command \`$1\` is not allowed on this page"; }

# Every top document and frame reports whether its own world sees WebKit's
# message handlers or the bridge's native function (never) and the bridge
# (top documents only).
check_isolation() {
  local context=$1 kind=$2
  e2e_expect_result "$context" "window.webkit" "undefined"
  e2e_expect_result "$context" "native bridge function" "undefined"
  if [[ $kind == top ]]; then
    e2e_expect_result "$context" "own __kestrimoIpc" "object"
  else
    e2e_expect_result "$context" "own __kestrimoIpc" "undefined"
  fi
}

# allowed|refused for every command, as the context calls them.
check_matrix() {
  local context=$1 verdict=$2 command
  for command in "${COMMANDS[@]}"; do
    if [[ $verdict == allowed ]]; then
      e2e_expect_result "$context" "$command" "$(allowed_answer "$command")"
    else
      e2e_expect_result "$context" "$command" "$(refused_answer "$command")"
    fi
  done
  for command in "${OPERATIONS[@]}"; do
    if [[ $verdict == allowed ]]; then
      e2e_expect_result "$context" "$command operation" "$(operation_answer "$command")"
    else
      e2e_expect_result "$context" "$command operation" "$(refused_answer "$command")"
    fi
  done
}

case ${1:?case} in
  pages)
    # A throwaway CA, trusted only inside KESTRIMO's own mount namespace.
    e2e_make_tls "$E2E_ROOT/tls"
    tls=$E2E_ROOT/tls
    program=$(e2e_prefix "{\"probe\": true, \"tls\": {\"key\": \"$tls/server.key\", \"cert\": \"$tls/server.pem\"}}")
    e2e_launch_trusting "$tls/ca.pem" "$program"
    e2e_wait_result "https" "complete" 90

    check_isolation product top
    check_matrix product allowed
    # A same-origin frame reaches its parent's bridge as the web allows, and
    # its calls carry the top document's identity.
    check_isolation product/same-origin-frame frame
    e2e_expect_result product/same-origin-frame "parent __kestrimoIpc" "object"
    check_matrix product/same-origin-frame allowed
    for context in localhost other-loopback https; do
      check_isolation "$context" top
      check_matrix "$context" refused
      check_isolation "$context/same-origin-frame" frame
      e2e_expect_result "$context/same-origin-frame" "parent __kestrimoIpc" "object"
      check_matrix "$context/same-origin-frame" refused
    done
    for context in product localhost other-loopback https; do
      frame=$context/cross-origin-frame
      check_isolation "$frame" frame
      e2e_expect_result "$frame" "parent __kestrimoIpc" "SecurityError"
      e2e_expect_result "$frame" "parent document" "SecurityError"
      [[ -z $(e2e_results | awk -F'\t' -v c="$frame" '$1 == c && $2 ~ /^(desktop|shell)_/') ]] ||
        e2e_fail "the cross-origin frame of $context made calls"
    done
    e2e_note "the product page and its same-origin frame may call all seven; localhost, 127.0.0.2, https and every cross-origin frame nothing"
    ;;
  startup-page)
    inspector=127.0.0.1:$(e2e_free_port)
    program=$(e2e_prefix '{"neverReady": true}')
    WEBKIT_INSPECTOR_HTTP_SERVER=$inspector e2e_launch "$program"
    e2e_wait_event '^listening http ' 20
    port=$(e2e_events | awk '$1 == "listening" && $2 == "http" { print $3 }')
    page=$(node "$E2E_SOURCE/inspector_eval.mjs" "$inspector" \
      "kestrimo-app://kestrimo.invalid/index.html" \
      "window.__probe = {context: 'startup', report: 'http://127.0.0.1:$port/report'};
       $(<"$E2E_SOURCE/runtime/probe.js"); location.href") || e2e_fail "the probe could not be started on the startup page"
    [[ $page == '"kestrimo-app://kestrimo.invalid/index.html"' ]] || e2e_fail "the probe ran on $page"
    e2e_wait_result startup complete 30
    check_isolation startup top
    check_matrix startup allowed
    [[ -z $(e2e_visible_window) ]] || e2e_fail "the window was shown while the runtime was starting"
    e2e_note "the startup page may call all seven"
    ;;
  *) e2e_fail "unknown case $1" ;;
esac

kill -TERM "$E2E_APP"
e2e_expect_exit 0 30
