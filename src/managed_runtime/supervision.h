#pragma once
// The runtime watched after its page has been shown: when it ends on its own
// (any exit code, any signal) the main window shows a notice that says so,
// how it ended and where its log is, with two buttons: 重新启动 starts it
// again, 显示日志 opens the log's folder in the desktop's file manager. The
// page stays as it was. Nothing restarts by itself.
//
// Who notices. The thread that waited for the ready file stays on, asleep on
// an ExitWatch (a pidfd) of the child, and posts `runtime_ended` to the main
// thread when it ends. It never collects the child: the main thread does,
// through RuntimeProcess, so `stop` (which takes the child out first) and an
// end of the runtime cannot both claim it. An end during the application's
// exit, or of a child that `stop` has taken, shows nothing.
//
// A restart runs `spawn_supervisor` again (same environment, a new header in
// the same log, the stale ready file deleted), records the new child, and
// waits for its ready file on a thread of its own, with a second thread
// watching the child from its spawn on. Ready: the main webview goes to the
// new address and the notice goes. The child ends first, or the wait fails:
// the notice says the restart failed and why, and offers 重新启动 again; a
// child still running after a failed wait is ended. One restart at a time:
// while one is under way the notice has no restart button, and a press that
// arrives anyway is ignored.
//
// Texts are the application's (Simplified Chinese), handed to the window as
// plain text; details from the system (a wait's or a launch's failure) are
// passed on as they are, after the Chinese prefix.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/process/child.h"
#include "core/process/exit_watch.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

inline constexpr std::string_view kRestartAction = "restart";
inline constexpr std::string_view kShowLogAction = "show-log";
inline constexpr std::string_view kRestartLabel = "重新启动";
inline constexpr std::string_view kShowLogLabel = "显示日志";
inline constexpr std::string_view kRestartingMessage = "正在重新启动本地 Agent 运行时…";

// "退出码 3", "信号 9（SIGKILL）".
std::string describe_end(const process::ExitStatus& status);
// "本地 Agent 运行时已停止（<how>）。" and, with a log, "\n日志：<path>".
std::string stopped_message(const process::ExitStatus& status, const std::optional<std::filesystem::path>& log);
// "本地 Agent 运行时重新启动失败：<reason>" and the log line as above.
std::string restart_failed_message(std::string_view reason, const std::optional<std::filesystem::path>& log);
// "运行时在就绪前已结束（<how>）": the reason when a restarted runtime ends
// before its ready file.
std::string ended_before_ready(const process::ExitStatus& status);
// file:// URI of an absolute path, every byte but unreserved ones and "/"
// percent-encoded.
std::string file_uri(const std::filesystem::path& path);

// Wait thread: sleeps until the child behind `watch` ends, then posts
// `runtime_ended` for it; returns early, posting nothing, once `cancelled`
// (the application's exit) is requested.
void watch_runtime(const shell::AppHandle& app, process::ExitWatch watch, std::stop_token cancelled);

// Main thread. The child `pid` has ended: collected through RuntimeProcess,
// and the notice shown, unless it is no longer the recorded child or the
// application is exiting.
void runtime_ended(const shell::AppHandle& app, pid_t pid);

// Main thread. The notice's 重新启动; see above.
void restart_runtime(const shell::AppHandle& app);

// Main thread. The notice's 显示日志: the log directory's file:// URI to the
// shell's URL opener (the desktop's default handler for folders). A failure
// is added to the notice shown.
void show_log_folder(const shell::AppHandle& app);

}  // namespace kestrimo::managed_runtime
