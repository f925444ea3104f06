/*
 * Checks, before any webview exists, whether bubblewrap can set up a web process's namespaces
 * here, and tells the user when it cannot. sandbox_switched_off_by decides whether the check is
 * skipped at all. probe_web_sandbox first checks that both programs are executable, then runs
 * bubblewrap without blocking under a time limit. It hands a heap-allocated Probe to the
 * communicate callback, which reports through `done`. The refusal helpers put the reason on
 * standard error and in a dialog.
 */
#include "shell/gtk/web_sandbox.h"

#include <gio/gio.h>

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/gtk/web_context.h"

namespace kestrimo::shell::gtk {

namespace {

// One run of bubblewrap. Owned by the communicate callback; the time limit's
// source refers to it and is removed before it goes.
struct Probe {
  // Called once with the outcome, always from on_finished after the process has been started.
  std::function<void(Status)> done;
  std::string bwrap;
  std::chrono::milliseconds time_limit{};
  glib::GRef<GSubprocess> process;
  glib::GRef<GCancellable> cancel;
  // The timeout source; on_time_limit forgets it because returning G_SOURCE_REMOVE ends it, and
  // on_finished removes it otherwise, so it never fires on a freed probe.
  glib::SourceId limit;
  bool timed_out = false;
};

// The last line bubblewrap wrote, which names what failed.
std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  // Trailing newlines, carriage returns and spaces are trimmed first, so "bwrap: a\nbwrap: b\n"
  // yields "bwrap: b"; text with no newline comes back whole.
  const auto start = text.rfind('\n');
  return std::string(start == std::string_view::npos ? text : text.substr(start + 1));
}

// Killing the process and cancelling the communicate call make on_finished run soon after, with
// timed_out set.
gboolean on_time_limit(gpointer data) noexcept {
  auto& probe = *static_cast<Probe*>(data);
  probe.limit.forget();
  probe.timed_out = true;
  g_subprocess_force_exit(probe.process.get());
  g_cancellable_cancel(probe.cancel.get());
  return G_SOURCE_REMOVE;
}

void on_finished(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Probe> probe = glib::unbox<Probe>(data);
  // Removes the timeout only if it is still pending; after a timeout, forget() has already cleared
  // it.
  probe->limit.remove();
  glib::GCharPtr out;
  glib::GCharPtr err;
  gchar* out_text = nullptr;
  gchar* err_text = nullptr;
  glib::GErrorSlot error;
  const bool communicated = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out_text,
                                                                 &err_text, error.out()) != FALSE;
  out.reset(out_text);
  err.reset(err_text);
  // Checked before `communicated`, because the cancellation also makes the communicate call fail,
  // and the time limit is the more useful reason.
  if (probe->timed_out) {
    probe->done(fail(probe->bwrap + " did not finish within " + std::to_string(probe->time_limit.count()) + " ms"));
    return;
  }
  if (!communicated) {
    probe->done(fail(probe->bwrap + ": " + error.message()));
    return;
  }
  if (g_subprocess_get_successful(G_SUBPROCESS(source))) {
    probe->done(ok());
    return;
  }
  // With empty standard error the exit status is reported instead, for example "/usr/bin/bwrap
  // failed with exit status 1".
  std::string reason = last_line(err ? err.get() : "");
  if (reason.empty()) {
    reason = probe->bwrap + " failed with exit status " + std::to_string(g_subprocess_get_exit_status(G_SUBPROCESS(source)));
  }
  probe->done(fail(std::move(reason)));
}

}  // namespace

std::optional<std::string> sandbox_switched_off_by() {
  // WebKit takes any value but "0" as "off".
  const char* webkit = g_getenv(kWebKitNoSandboxVariable);
  // For example "0" keeps the sandbox, while "" or "yes" counts as off.
  if (webkit != nullptr && std::string_view(webkit) != "0") return std::string(kWebKitNoSandboxVariable);
  if (environment_flag(kDisableSandboxVariable)) return std::string(kDisableSandboxVariable);
  return std::nullopt;
}

void probe_web_sandbox(const SandboxTools& tools, std::function<void(Status)> done) {
  // A missing program is what WebKit would die of as well.
  for (const std::string* program : {&tools.bwrap, &tools.dbus_proxy}) {
    // Checked in order, so only the first missing program is named, for example "/usr/bin/bwrap is
    // not installed".
    if (!g_file_test(program->c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
      done(fail(*program + " is not installed"));
      return;
    }
  }
  // The namespaces and mounts of a web process; "true" is found in the
  // read-only view of the system.
  const std::vector<const char*> argv{tools.bwrap.c_str(), "--unshare-pid", "--unshare-ipc", "--unshare-uts",
                                      "--unshare-net", "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev",
                                      "true", nullptr};
  glib::GErrorSlot error;
  // Standard output is discarded and standard error is piped, so that its last line can become the
  // reason.
  auto process = glib::GRef<GSubprocess>::adopt(g_subprocess_newv(
      argv.data(), static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
      error.out()));
  if (!process) {
    done(fail(tools.bwrap + ": " + error.message()));
    return;
  }
  auto probe = std::make_unique<Probe>();
  probe->done = std::move(done);
  probe->bwrap = tools.bwrap;
  probe->time_limit = tools.time_limit;
  // The probe keeps its own reference; the local `process` ends with this function.
  probe->process = process;
  probe->cancel = glib::GRef<GCancellable>::adopt(g_cancellable_new());
  // g_timeout_add counts milliseconds, so the default of 10000 ms gives ten seconds.
  probe->limit = glib::SourceId(
      g_timeout_add(static_cast<guint>(tools.time_limit.count()), on_time_limit, probe.get()));
  // Read before the call, because the order of argument evaluation is unspecified and
  // probe.release() could otherwise null `probe` first. Ownership of the probe passes to
  // on_finished.
  GCancellable* cancel = probe->cancel.get();
  g_subprocess_communicate_utf8_async(process.get(), nullptr, cancel, on_finished, probe.release());
}

std::string sandbox_refusal_log_line(const std::string& reason) {
  return "kestrimo: the web content sandbox (bubblewrap) cannot start here: " + reason +
         ". KESTRIMO shows no web content without it and exits. To run without the sandbox, at your own risk, "
         "start it with " + kWebKitNoSandboxVariable + "=1 in the environment.";
}

void show_sandbox_refusal(GtkApplication* application, const std::string& product_name,
                          const std::string& reason, std::function<void()> closed) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                             "无法启动网页沙箱：%s", reason.c_str());
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "%s 只在沙箱（bubblewrap）中显示网页内容，因此现在退出。"
      "沙箱需要系统的根目录是挂载点，并且允许创建命名空间；在普通 chroot 或不支持用户命名空间的容器中无法启动。"
      "如确需在没有沙箱的情况下运行（风险自负），请在环境中设置 %s=1 后再启动。",
      product_name.c_str(), kWebKitNoSandboxVariable);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "退出", GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), product_name.c_str());
  // The application keeps running while the message is up.
  gtk_window_set_application(GTK_WINDOW(dialog), application);
  // A response only destroys the dialog; running `closed` is left to the destroy handler.
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint, gpointer) noexcept { gtk_widget_destroy(GTK_WIDGET(self)); }),
      nullptr, nullptr, GConnectFlags{});
  g_signal_connect_data(
      dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) noexcept {
        auto& callback = *static_cast<std::function<void()>*>(data);
        // Clearing the function before calling it makes any further destroy emission do nothing.
        // The box is freed when the handler is disconnected.
        if (callback) std::exchange(callback, nullptr)();
      }),
      glib::box(std::move(closed)), +[](gpointer data, GClosure*) { glib::free_box<std::function<void()>>(data); },
      GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace kestrimo::shell::gtk
