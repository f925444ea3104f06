#pragma once
// The running application on GTK: the shell's App for the application
// modules, owned through AppHandle (shared_ptr) and created by GtkBackend
// when the GtkApplication starts.
//
// Threads: `post_to_main`, `spawn_task`, `state`, `paths`, `open_url`,
// `webview`, `window` and `request_exit` from any thread; everything else on
// the main thread. At the end of the loop the backend calls `end_loop`
// (posting fails from then on and queued main-thread tasks are dropped,
// which also ends every thread's wait for the main thread), then `close`
// (windows go, the worker pool is joined). An AppHandle may outlive that (the
// runtime's wait thread may hold one); the App then holds no toolkit object,
// and every call that needs the main thread fails with kLoopEnded.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <chrono>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "glib/glib_raii.h"
#include "glib/main_thread_queue.h"
#include "glib/worker_pool.h"
#include "shell/gtk/automation.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/exit_control.h"
#include "shell/gtk/path_service.h"
#include "shell/gtk/registry.h"
#include "shell/gtk/window_core.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class GtkApp final : public App, public std::enable_shared_from_this<GtkApp> {
 public:
  // `announce_exit` delivers the ExitRequested event; `quit` ends the loop.
  GtkApp(GtkApplication* application, const AppOptions& options, const Handlers& handlers,
         std::function<void()> announce_exit, std::function<void()> quit);
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;
  ~GtkApp() override;

  Status post_to_main(std::function<void()> task) override;
  Status spawn_task(std::function<void()> task) override;
  Result<Subscription> add_timer(std::chrono::milliseconds interval, std::function<bool()> tick) override;
  StateRegistry& state() override { return state_; }
  const PathService& paths() const override { return paths_; }
  void open_url(const std::string& url, std::function<void(Status)> done) override;
  Result<WindowRef> create_window(WindowOptions window, WebviewOptions webview) override;
  WebviewRef webview(std::string_view label) override { return registry_.webview(label); }
  WindowRef window(std::string_view label) override { return registry_.window(label); }
  void request_exit() override;
  Result<std::unique_ptr<ExitHold>> hold_exit() override;

  // For the windows and webviews, main thread.
  const std::shared_ptr<glib::MainThreadQueue>& queue() const { return queue_; }
  Registry& registry() { return registry_; }
  WebKitWebContext* web_context();
  // The pages with the command bridge, as the web processes learn them.
  BridgePages& bridge_pages();
  bool allows_automation() const { return allows_automation_; }
  GtkApplication* application() const { return application_; }
  const std::string& product_name() const { return product_name_; }
  void deliver_page_load(Webview& webview, PageLoadEvent event, const std::string& url);
  void deliver_invocation(Invocation invocation);
  // Frees a webview that has shut down, once the current callback is over.
  void retire(std::unique_ptr<WebviewCore> webview);
  // The window the user works in (the active one), or null.
  WindowCore* focused_window() const;
  // Carries out a standard menu item in the focused window.
  void perform(StandardItem item);

  // The backend, main thread.
  bool exit_requested() const { return exit_.requested(); }
  void end_loop();
  void close();

 private:
  struct Timer;

  void hide_windows();
  static gboolean on_free_retired(gpointer self) noexcept;

  GtkApplication* application_;  // outlives the App's use of it (held by the backend)
  const std::string product_name_;
  std::function<std::optional<EmbeddedAsset>(std::string_view)> embedded_asset_;
  std::function<void(Webview&, PageLoadEvent, const std::string&)> on_page_load_;
  std::function<void(Invocation)> on_invoke_;
  StateRegistry state_;
  GtkPathService paths_;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  glib::WorkerPool workers_;
  Registry registry_;
  ExitControl exit_;
  const bool allows_automation_;
  glib::GRef<WebKitWebContext> web_context_;
  std::string web_extensions_dir_;
  std::unique_ptr<BridgePages> bridge_pages_;
  std::unique_ptr<AutomationHost> automation_;
  std::map<std::string, std::unique_ptr<WindowCore>, std::less<>> windows_;
  std::vector<std::unique_ptr<WebviewCore>> retired_;
  std::vector<std::weak_ptr<Timer>> timers_;
  glib::SourceId free_retired_;
};

}  // namespace kestrimo::shell::gtk
