#!/usr/bin/env bash
# A runtime that ends after its page is shown is noticed: within a second the
# window shows, over the page it leaves in place, that the local Agent
# runtime stopped, how, and where its log is, with the push buttons 重新启动
# and 显示日志 (read and pressed through the accessibility bus, seen on the
# screen).
#   runtime_watch.sh sigkill-restart  SIGKILL to the runtime (the child it
#                                     left in its group ends too); 重新启动 brings
#                                     the page back from a new runtime at its
#                                     new address, the notice goes, one
#                                     runtime runs
#   runtime_watch.sh exit-zero        the runtime exits cleanly with 0
#   runtime_watch.sh restart-fails    the restarted runtime fails at once: the
#                                     failure is told with its reason and
#                                     restart is offered again, nothing
#                                     restarts by itself; 显示日志 hands the
#                                     log's folder to the desktop's file
#                                     manager
source "$(dirname "$0")/lib.sh"
e2e_setup
: "${E2E_ATSPI_BUTTONS:?E2E_ATSPI_BUTTONS must name the e2e_atspi_buttons helper}"
: "${E2E_PIXEL_CHANGE:?E2E_PIXEL_CHANGE must name the e2e_pixel_change helper}"

way=${1:?way}
case $way in
  restart-fails) scenario='{"exitOnRequest": true, "failOnRun": 2}' ;;
  sigkill-restart) scenario='{"exitOnRequest": true, "child": true}' ;;
  *) scenario='{"exitOnRequest": true}' ;;
esac

# The desktop's file manager for this test: records each URI it is given.
opened=$E2E_ROOT/file-manager-opened.txt
mkdir -p "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$opened" >"$E2E_ROOT/file-manager.sh"
chmod +x "$E2E_ROOT/file-manager.sh"
printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=E2E Files' \
  "Exec=$E2E_ROOT/file-manager.sh %u" 'MimeType=inode/directory;' \
  >"$XDG_DATA_HOME/applications/e2e-files.desktop"
printf '%s\n' '[Default Applications]' 'inode/directory=e2e-files.desktop' >"$XDG_CONFIG_HOME/mimeapps.list"

program=$(e2e_prefix "$scenario")
e2e_launch "$program"
e2e_wait_window 30
e2e_wait_event '^request /seen' 20
first=$(e2e_runtime_pid)
log_dir=$XDG_STATE_HOME/com.norvale.kestrimo
page_colour='#178C57'

buttons() { "$E2E_ATSPI_BUTTONS" kestrimo list 2>/dev/null || true; }
press() { "$E2E_ATSPI_BUTTONS" kestrimo press "$1" || e2e_fail "no push button \"$1\" could be pressed: $(buttons)"; }
# Waits until `check` (a command) succeeds; `what` names it on failure.
wait_for() {
  local what=$1 seconds=$2 deadline
  shift 2
  deadline=$(($(e2e_now_ms) + seconds * 1000))
  until "$@"; do
    (($(e2e_now_ms) < deadline)) || e2e_fail "$what"
    sleep 0.05
  done
}

# A spot inside the notice, which lies over the bottom of the window's
# content, 16 points off its edges.
read -r _ _ width height < <(e2e_geometry)
spot_x=$((width / 2)) spot_y=$((height - 22))
e2e_wait_pixel $spot_x $spot_y "$page_colour" 20
notice_shown() { [[ $(e2e_pixel $spot_x $spot_y) != "$page_colour" ]]; }
notice_gone() { [[ $(e2e_pixel $spot_x $spot_y) == "$page_colour" ]]; }
offers() { buttons | grep -q "^$1"$'\t'; }

# Ends the runtime `pid` the way this test is about; says how it ended.
end_runtime() {
  case $way in
    sigkill-restart) kill -KILL "$1"; ended='信号 9（SIGKILL）' ;;
    *)
      local port
      port=$(e2e_events | awk '$1 == "listening" && $2 == "http" { port = $3 } END { print port }')
      curl -fsS "http://127.0.0.1:$port/exit?code=0" >/dev/null || e2e_fail "the runtime did not take /exit"
      ended='退出码 0'
      ;;
  esac
}

read -r window_x window_y _ _ < <(e2e_geometry)
asked=$(e2e_now_ms)
end_runtime "$first"
# Timed by reading the one pixel from the X server every few milliseconds.
read -r elapsed colour < <("$E2E_PIXEL_CHANGE" $((window_x + spot_x)) $((window_y + spot_y)) "$page_colour" \
  "$asked" 5000 || true)
[[ -n ${elapsed:-} ]] || e2e_fail "no notice over the page within 5 s"
e2e_note "the notice ($colour) was on the screen $elapsed ms after the runtime was ended"
((elapsed <= 1000)) || e2e_fail "the notice took $elapsed ms to appear"
text=$(e2e_wait_text "本地 Agent 运行时已停止（$ended）。" 5)
e2e_note "read through AT-SPI $(($(e2e_now_ms) - asked)) ms after the runtime ended"
grep -Fq "日志：$log_dir/desktop-runtime.log" <<<"$text" || e2e_fail "the notice does not say where the log is: $text"
wait_for "the notice offers no restart: $(buttons)" 5 offers 重新启动
offers 显示日志 || e2e_fail "the notice offers no log: $(buttons)"
e2e_wait_gone "$first" 5
# What the runtime left running in its process group ends with it.
for left in $(e2e_events | awk '$1 == "child" { print $2 }'); do e2e_wait_gone "$left" 5; done
# The page stays where it was, under the notice.
grep -Fq "E2E scenario page" <<<"$text" || e2e_fail "the page went: $text"

runtime_starts() { e2e_events | grep -c '^started ' || true; }

case $way in
  exit-zero)
    # Nothing left to stop: KESTRIMO ends at once.
    e2e_press_until_closed ctrl+q
    e2e_expect_exit 0 30
    ;;
  sigkill-restart)
    press 重新启动
    e2e_wait_line runtime_starts '^2$' 20 "the restart"
    second=$(e2e_events | awk '$1 == "started" { pid = $2 } END { print pid }')
    # The new runtime's own page, from its own address.
    since_second() { e2e_events | awk '$1 == "started" { n++ } n == 2'; }
    e2e_wait_line since_second '^request /seen' 30 "the new runtime"
    port=$(since_second | awk '$1 == "listening" && $2 == "http" { print $3 }')
    wait_for "the notice stayed after the restart" 10 notice_gone
    page=$(e2e_page_text)
    ! grep -Fq "已停止" <<<"$page" || e2e_fail "the notice is still read out: $page"
    ! offers 重新启动 || e2e_fail "a restart button is still there"
    grep -Fq "E2E scenario page" <<<"$page" || e2e_fail "no page after the restart: $page"
    alive=()
    for pid in $(e2e_events | awk '$1 == "started" { print $2 }'); do e2e_alive "$pid" && alive+=("$pid"); done
    [[ ${alive[*]} == "$second" ]] || e2e_fail "running runtimes: ${alive[*]:-none}, expected $second"
    [[ $(ps -o ppid= -p "$second" | tr -d ' ') == "$E2E_APP" ]] || e2e_fail "the new runtime is not KESTRIMO's child"
    [[ $(grep -c '^=== KESTRIMO desktop runtime start' "$log_dir/desktop-runtime.log") == 2 ]] ||
      e2e_fail "the log does not hold two start headers"
    e2e_note "restarted as $second on port $port"
    # The restarted runtime is stopped with KESTRIMO.
    e2e_press_until_closed ctrl+q
    e2e_expect_exit 0 30
    e2e_wait_gone "$second" 20
    ;;
  restart-fails)
    press 重新启动
    text=$(e2e_wait_text "本地 Agent 运行时重新启动失败：运行时在就绪前已结束（退出码 1）" 20)
    e2e_events | grep -q '^failing$' || e2e_fail "the second run did not fail"
    wait_for "restart is not offered again: $(buttons)" 5 offers 重新启动
    # What the runtime printed is in its log, never in the notice.
    grep -Fq "<b>failing</b>" "$log_dir/desktop-runtime.log" || e2e_fail "the log lacks the runtime's output"
    ! grep -Fq "failing</b>" <<<"$text" || e2e_fail "the notice shows the runtime's output: $text"
    press 显示日志
    # The folder, as a file:// URI or as the path GIO makes of it.
    opened_folder() { cat "$opened" 2>/dev/null || true; }
    e2e_wait_line opened_folder "^(file://)?${log_dir//./\\.}/?\$" 20 "the file manager"
    # Nothing restarted meanwhile without a press.
    [[ $(runtime_starts) == 2 ]] || e2e_fail "the runtime was started again by itself"
    notice_shown || e2e_fail "the failure notice left the screen"
    ;;
  *) e2e_fail "unknown way $way" ;;
esac
