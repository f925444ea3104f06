#include "managed_runtime/supervision.h"

#include <string.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "managed_runtime/launch.h"
#include "managed_runtime/runtime.h"
#include "managed_runtime/shutdown.h"
#include "managed_runtime/wait.h"

namespace kestrimo::managed_runtime {
namespace {

constexpr std::string_view kMainLabel = "main";

// Main-thread state of the supervision: the restart under way, and what the
// notice shows now (to add a line to it).
struct Supervision {
  struct Restart {
    pid_t pid = 0;
    // Ends the restart's ready-file wait early (its child has ended).
    std::stop_source cancel;
  };
  std::optional<Restart> restart;
  // Counts the notices shown, so that a late answer of the URL opener only
  // adds to the notice it was asked from.
  unsigned serial = 0;
  shell::NoticeKind kind = shell::NoticeKind::Info;
  std::string message;
  bool offers_restart = false;
};

Supervision& supervision(shell::App& app) { return app.state().manage(std::make_shared<Supervision>()); }

// Exiting: `stop` has cancelled the waits. Before `start` there is nothing
// to supervise either.
bool exiting(shell::App& app) {
  auto* runtime = app.state().try_get<RuntimeProcess>();
  return runtime == nullptr || runtime->wait_token().stop_requested();
}

std::optional<std::filesystem::path> log_file(const shell::App& app) {
  auto directory = app.paths().app_log_dir();
  if (!directory) return std::nullopt;
  return *directory / kLogFileName;
}

void on_notice_action(const std::weak_ptr<shell::App>& weak, const std::string& action) {
  // The notice belongs to the window, which the application owns: hold the
  // application weakly there, and only while handling the press strongly.
  shell::AppHandle app = weak.lock();
  if (!app) return;
  if (action == kRestartAction) {
    restart_runtime(app);
  } else if (action == kShowLogAction) {
    show_log_folder(app);
  }
}

// `addition` is shown after the message but not kept as part of it.
void show_notice(const shell::AppHandle& app, shell::NoticeKind kind, std::string message, bool offer_restart,
                 std::string_view addition = {}) {
  Supervision& state = supervision(*app);
  ++state.serial;
  state.kind = kind;
  state.message = message;
  state.offers_restart = offer_restart;
  shell::WindowRef window = app->window(kMainLabel);
  if (!window) return;
  shell::Notice notice{.kind = kind, .message = std::move(message) + std::string(addition), .actions = {}, .on_action = {}};
  if (offer_restart) notice.actions.push_back({std::string(kRestartAction), std::string(kRestartLabel)});
  notice.actions.push_back({std::string(kShowLogAction), std::string(kShowLogLabel)});
  notice.on_action = [weak = std::weak_ptr<shell::App>(app)](const std::string& action) {
    on_notice_action(weak, action);
  };
  (void)window->show_notice(std::move(notice));
}

void show_restart_failure(const shell::AppHandle& app, std::string_view reason) {
  show_notice(app, shell::NoticeKind::Error, restart_failed_message(reason, log_file(*app)), true);
}

// Ends the recorded child, if any (a restart that failed while it ran).
void end_recorded_child(const shell::AppHandle& app) {
  auto* runtime = app->state().try_get<RuntimeProcess>();
  if (runtime == nullptr) return;
  if (auto child = runtime->take()) end_child_on_timer(app, std::move(*child));
}

// Main thread: the restart's wait is over.
void restart_outcome(const shell::AppHandle& app, pid_t pid, Result<url::Url> address) {
  if (exiting(*app)) return;
  Supervision& state = supervision(*app);
  // Already settled: its child ended first.
  if (!state.restart || state.restart->pid != pid) return;
  state.restart.reset();
  if (!address) {
    end_recorded_child(app);
    show_restart_failure(app, address.error());
    return;
  }
  shell::WebviewRef webview = app->webview(kMainLabel);
  if (!webview) return;
  if (auto navigated = webview->navigate(address->href()); !navigated) {
    end_recorded_child(app);
    show_restart_failure(app, "无法打开本地 Agent 页面：" + navigated.error());
    return;
  }
  if (shell::WindowRef window = app->window(kMainLabel)) (void)window->hide_notice();
  (void)webview->focus();
}

// The restart's wait thread. Either the application's exit or the child's
// end (the main thread requests `cancel`) cuts it short, silently.
void await_restarted(const shell::AppHandle& app, const std::filesystem::path& ready_file, pid_t pid,
                     std::chrono::milliseconds deadline, std::stop_source cancel, std::stop_token exiting) {
  std::stop_callback on_exit(exiting, [cancel]() mutable { cancel.request_stop(); });
  auto address = wait_for_runtime(ready_file, deadline, cancel.get_token());
  if (cancel.stop_requested()) return;
  (void)app->post_to_main(
      [app, pid, address = std::move(address)]() mutable { restart_outcome(app, pid, std::move(address)); });
}

template <class... Arguments>
void detach_thread(Arguments&&... arguments) {
  try {
    std::thread(std::forward<Arguments>(arguments)...).detach();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "could not start a desktop runtime thread: %s\n", error.what());
    std::abort();
  }
}

}  // namespace

std::string describe_end(const process::ExitStatus& status) {
  if (status.exited()) return "退出码 " + std::to_string(status.exit_code());
  if (status.signaled()) {
    std::string text = "信号 " + std::to_string(status.term_signal());
    if (const char* name = ::sigabbrev_np(status.term_signal())) text += "（SIG" + std::string(name) + "）";
    return text;
  }
  return "等待状态 " + std::to_string(status.raw());
}

namespace {
std::string with_log(std::string text, const std::optional<std::filesystem::path>& log) {
  if (log) text += "\n日志：" + log->string();
  return text;
}
}  // namespace

std::string stopped_message(const process::ExitStatus& status, const std::optional<std::filesystem::path>& log) {
  return with_log("本地 Agent 运行时已停止（" + describe_end(status) + "）。", log);
}

std::string restart_failed_message(std::string_view reason, const std::optional<std::filesystem::path>& log) {
  return with_log("本地 Agent 运行时重新启动失败：" + std::string(reason), log);
}

std::string ended_before_ready(const process::ExitStatus& status) {
  return "运行时在就绪前已结束（" + describe_end(status) + "）";
}

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char byte : path.string()) {
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                       byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
    if (plain) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  return uri;
}

void watch_runtime(const shell::AppHandle& app, process::ExitWatch watch, std::stop_token cancelled) {
  if (!watch.wait(cancelled)) return;
  (void)app->post_to_main([app, pid = watch.pid()] { runtime_ended(app, pid); });
}

void runtime_ended(const shell::AppHandle& app, pid_t pid) {
  if (exiting(*app)) return;
  auto* runtime = app->state().try_get<RuntimeProcess>();
  // Taken by `stop`, or ended by a failed restart: not the user's news.
  auto status = runtime->take_if_ended(pid);
  if (!status) return;
  Supervision& state = supervision(*app);
  if (state.restart && state.restart->pid == pid) {
    state.restart->cancel.request_stop();
    state.restart.reset();
    show_restart_failure(app, ended_before_ready(*status));
    return;
  }
  show_notice(app, shell::NoticeKind::Error, stopped_message(*status, log_file(*app)), true);
}

void restart_runtime(const shell::AppHandle& app) {
  if (exiting(*app)) return;
  auto* runtime = app->state().try_get<RuntimeProcess>();
  Supervision& state = supervision(*app);
  // One at a time, and never beside a runtime that still runs.
  if (state.restart || runtime->holds_child()) return;
  show_notice(app, shell::NoticeKind::Info, std::string(kRestartingMessage), false);

  // On the main thread, like `start`: the child's parent-death signal is
  // tied to the spawning thread.
  auto spawned = spawn_supervisor(*app);
  if (!spawned) {
    show_restart_failure(app, spawned.error());
    return;
  }
  const pid_t pid = spawned->child.pid();
  process::ExitWatch watch(pid);
  runtime->store(std::move(spawned->child));
  std::stop_source cancel;
  state.restart = Supervision::Restart{pid, cancel};
  detach_thread(await_restarted, app, std::move(spawned->ready_file), pid, runtime->ready_deadline, cancel,
                runtime->wait_token());
  detach_thread(watch_runtime, app, std::move(watch), runtime->wait_token());
}

void show_log_folder(const shell::AppHandle& app) {
  auto directory = app->paths().app_log_dir();
  const unsigned serial = supervision(*app).serial;
  auto add_failure = [weak = std::weak_ptr<shell::App>(app), serial](const std::string& error) {
    shell::AppHandle app = weak.lock();
    if (!app || exiting(*app)) return;
    Supervision& state = supervision(*app);
    if (state.serial != serial) return;  // the notice has changed meanwhile
    show_notice(app, state.kind, state.message, state.offers_restart, "\n无法打开日志所在的文件夹：" + error);
  };
  if (!directory) return add_failure(directory.error());
  app->open_url(file_uri(*directory), [add_failure](Status opened) {
    if (!opened) add_failure(opened.error());
  });
}

}  // namespace kestrimo::managed_runtime
