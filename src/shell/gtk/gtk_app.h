#pragma once
// The running application on GTK: the shell's App for the application
// modules, owned through AppHandle (shared_ptr) and created by GtkBackend
// when the GtkApplication starts.
//
// Threads: `post_to_main`, `spawn_task`, `state`, `paths` and `open_url` from
// any thread; everything else on the main thread. `close` runs on the main
// thread when the event loop has ended (after `end_loop`, which refuses
// further posting and drops queued main-thread tasks): it destroys the
// windows and joins the task pool.
// After it an AppHandle may still be held (by the runtime's wait thread, for
// instance); posting then fails and no GTK object is left to reach.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "shell/gtk/glib_raii.h"
#include "shell/gtk/gtk_webview.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_thread_queue.h"
#include "shell/gtk/path_service.h"
#include "shell/gtk/worker_pool.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class GtkApp final : public App {
 public:
  // `on_close_request` runs when the user asks to close one of the windows.
  GtkApp(GtkApplication* application, const config::AppConfig& config,
         PageLoadHandler on_page_load, std::function<void()> on_close_request);
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;
  ~GtkApp() override;

  Status post_to_main(std::function<void()> task) override;
  Status spawn_task(std::function<void()> task) override;
  StateRegistry& state() override { return state_; }
  const PathService& paths() const override { return paths_; }
  Status open_url(const std::string& url) override;
  Result<Window*> create_window(const config::WindowDefinition& definition,
                                std::vector<DocumentStartScript> scripts) override;
  Webview* webview(std::string_view label) override;

  GtkShellWindow* window(std::string_view label);
  // Hides every window at once (the exit may take a while to finish).
  void hide_windows();
  // Main thread, once the event loop has ended: from now on posting fails
  // and the queued main-thread tasks are dropped.
  void end_loop();
  // Main thread, after end_loop: destroys the windows and joins the pool.
  void close();

 private:
  WebKitWebContext* web_context();

  GtkApplication* application_;  // outlives every window (held by the backend)
  PageLoadHandler on_page_load_;
  std::function<void()> on_close_request_;
  StateRegistry state_;
  GtkPathService paths_;
  MainThreadQueue main_queue_;
  WorkerPool workers_;
  GRef<WebKitWebContext> web_context_;
  std::map<std::string, std::unique_ptr<GtkShellWindow>, std::less<>> windows_;
};

}  // namespace kestrimo::shell::gtk
