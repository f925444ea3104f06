#!/usr/bin/env bash
# KESTRIMO driven over WebDriver (WebKitWebDriver) like a browser, with the
# reference runtime:
#   automation.sh session     with --automation a session gets the main
#                             webview: the product page loads, its title is
#                             read, a click on the theme switch turns the page
#                             and the window dark; deleting the session ends
#                             KESTRIMO and the runtime
#   automation.sh refused     without --automation KESTRIMO runs and shows
#                             its page, but the driver gets no session; after
#                             KESTRIMO ends nothing is left running
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/webdriver.sh"
e2e_setup
wd_start_driver
program=$KESTRIMO_DIST/bin/kestrimo

# Every process this test's sessions left: KESTRIMO and its runtime, told
# from those of other tests running at the same time by their home folder.
leftovers() {
  local pid
  for pid in $(pgrep -f "^$program( |$)|$KESTRIMO_DIST/lib/kestrimo/supervisor.mjs"); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "HOME=$HOME" && echo "$pid"
  done
  return 0
}
wait_nothing_left() {
  local deadline=$(($(e2e_now_ms) + 30000))
  while [[ -n $(leftovers) ]]; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "still running: $(leftovers | xargs ps -o pid=,args= -p)"
    sleep 0.1
  done
}

case ${1:?mode} in
  refused)
    # The driver waits for the browser it started to accept the session;
    # KESTRIMO without the switch never does, though it runs as usual.
    answer=$E2E_ROOT/refused-session.json
    curl -s -o "$answer" -X POST -H 'Content-Type: application/json' --data-binary \
      "{\"capabilities\": {\"alwaysMatch\": {\"webkitgtk:browserOptions\": {\"binary\": \"$program\", \"args\": []}}}}" \
      "http://127.0.0.1:$WD_PORT/session" &
    request=$!
    E2E_HELPERS+=("$request")
    deadline=$(($(e2e_now_ms) + 30000))
    until E2E_APP=$(wd_program_pid) && [[ -n $E2E_APP ]]; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the driver started no KESTRIMO"
      sleep 0.1
    done
    e2e_wait_window 60
    e2e_wait_text "任务看板" 60 >/dev/null
    # KESTRIMO is up with its product page, where a session is made in a
    # moment when automation is allowed; none comes while we watch.
    watch_until=$(($(e2e_now_ms) + 10000))
    while (($(e2e_now_ms) < watch_until)); do
      kill -0 "$request" 2>/dev/null || e2e_fail "the session request ended: $(cat "$answer")"
      sleep 0.2
    done
    kill -TERM "$E2E_APP"
    e2e_wait_gone "$E2E_APP" 30
    E2E_APP=""
    # The driver keeps waiting for a browser that will never answer.
    kill "$request" 2>/dev/null || true
    wait "$request" 2>/dev/null || true
    ! grep -q sessionId "$answer" 2>/dev/null || e2e_fail "a session was made without --automation: $(cat "$answer")"
    e2e_note "without --automation the driver got no session while KESTRIMO ran"
    wait_nothing_left
    ;;
  session)
    wd_new_session "$program" '["--automation"]'
    [[ $WD_STATUS == 200 && -n $WD_SESSION ]] || e2e_fail "no session: HTTP $WD_STATUS $WD_BODY"
    E2E_APP=$(wd_program_pid)
    [[ -n $E2E_APP ]] || e2e_fail "the driver has no KESTRIMO child"
    e2e_note "session $WD_SESSION drives KESTRIMO (pid $E2E_APP)"
    runtime=$(pgrep -P "$E2E_APP" -f supervisor.mjs || true)
    [[ -n $runtime ]] || e2e_fail "no runtime child found"

    # The startup page first, then the runtime's page at its loopback address.
    deadline=$(($(e2e_now_ms) + 60000))
    until [[ $(wd_value GET "/session/$WD_SESSION/url") =~ ^http://127\.0\.0\.1:[0-9]+/ ]]; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the session never saw the product page"
      sleep 0.2
    done
    title=$(wd_value GET "/session/$WD_SESSION/title")
    [[ $title == KESTRIMO ]] || e2e_fail "the page's title is \"$title\""
    e2e_note "the session sees $(wd_value GET "/session/$WD_SESSION/url") titled $title"

    e2e_wait_window 30
    # The sidebar material shows through the page's rail once the page has
    # painted: light, in its active or inactive shade (dark after the switch).
    wait_sidebar() {
      local pattern=$1 what=$2 deadline
      deadline=$(($(e2e_now_ms) + 20000))
      until sidebar=$(e2e_pixel 100 500) && [[ $sidebar =~ $pattern ]]; do
        (($(e2e_now_ms) < deadline)) || e2e_fail "the sidebar shows $sidebar, not the $what material"
        sleep 0.2
      done
    }
    wait_sidebar '^#(E9E9EB|F4F4F5)$' light
    light=$sidebar
    element=$(wd_value POST "/session/$WD_SESSION/element" \
      '{"using": "css selector", "value": "[data-theme-switch]"}' | wd_field element-6066-11e4-a52e-4f735466cecf)
    [[ -n $element ]] || e2e_fail "the theme switch was not found: $WD_BODY"
    wd_value POST "/session/$WD_SESSION/element/$element/click" '{}' >/dev/null
    deadline=$(($(e2e_now_ms) + 20000))
    until [[ $(wd_value GET "/session/$WD_SESSION/element/$element/attribute/aria-pressed") == true ]]; do
      (($(e2e_now_ms) < deadline)) || e2e_fail "the click did not switch the theme"
      sleep 0.2
    done
    # The page asks the shell for the dark material; the screen shows it.
    wait_sidebar '^#(2C2C2E|242425)$' dark
    e2e_note "the click turned the page dark; the sidebar shows $sidebar instead of $light"

    wd DELETE "/session/$WD_SESSION"
    [[ $WD_STATUS == 200 ]] || e2e_fail "deleting the session answered $WD_STATUS: $WD_BODY"
    e2e_wait_gone "$E2E_APP" 30
    e2e_wait_gone "$runtime" 15
    E2E_APP=""
    wait_nothing_left
    e2e_note "deleting the session ended KESTRIMO and its runtime"
    ;;
  *) e2e_fail "unknown mode $1" ;;
esac
