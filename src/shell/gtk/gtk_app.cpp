/*
 * Implements the shell's App on GTK by tying together a main-thread queue, a worker pool, the exit
 * control and the window map. Calls from other threads go through queue_ and run on the main
 * thread; timers, windows, holds and the web context are created only there. The web context,
 * bridge pages and automation host are built on the first call to web_context(). close() tears
 * everything down in a fixed order: the queue first, then timers and windows, then the workers,
 * and the web objects last.
 */
#include "shell/gtk/gtk_app.h"

#include <gio/gio.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "glib/call_on_main.h"
#include "shell/gtk/web_context.h"

namespace kestrimo::shell::gtk {

namespace {

// The pool serves short native requests from commands; a few threads are
// plenty, and it never needs more than the machine can run at once.
std::size_t worker_count() {
  // hardware_concurrency returns 0 when the count is unknown, which gives 2 threads; otherwise the
  // pool has at most 4, so 8 cores give 4 and 2 cores give 2.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 2 : std::min<std::size_t>(cores, 4);
}

const char* editing_command(StandardItem item) {
  switch (item) {
    case StandardItem::Undo: return WEBKIT_EDITING_COMMAND_UNDO;
    case StandardItem::Redo: return WEBKIT_EDITING_COMMAND_REDO;
    case StandardItem::Cut: return WEBKIT_EDITING_COMMAND_CUT;
    case StandardItem::Copy: return WEBKIT_EDITING_COMMAND_COPY;
    case StandardItem::Paste: return WEBKIT_EDITING_COMMAND_PASTE;
    case StandardItem::SelectAll: return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    // Items that are not editing commands get null, which perform() takes as no action.
    default: return nullptr;
  }
}

}  // namespace

struct GtkApp::Timer {
  std::function<bool()> tick;
  guint source = 0;
  // Cleared both by stop() and by the callback returning G_SOURCE_REMOVE, so a source that has
  // already ended is never removed a second time.
  bool running = true;

  void stop() {
    if (std::exchange(running, false)) g_source_remove(source);
  }
};

GtkApp::GtkApp(GtkApplication* application, const AppOptions& options, const Handlers& handlers,
               std::function<void()> announce_exit, std::function<void()> quit)
    : application_(application),
      product_name_(options.product_name),
      embedded_asset_(options.embedded_asset),
      on_page_load_(handlers.page_load),
      on_invoke_(handlers.invoke),
      paths_(options.identifier),
      queue_(std::make_shared<glib::MainThreadQueue>(std::string(kLoopEnded))),
      workers_(worker_count()),
      exit_(queue_, [this] { hide_windows(); }, std::move(announce_exit), std::move(quit)),
      allows_automation_(options.automation),
      web_extensions_dir_(options.web_extensions_dir) {}

// Everything that holds a toolkit object went in close(), on the main thread.
GtkApp::~GtkApp() = default;

Status GtkApp::post_to_main(std::function<void()> task) { return queue_->post(std::move(task)); }

Status GtkApp::spawn_task(std::function<void()> task) { return workers_.submit(std::move(task)); }

Result<Subscription> GtkApp::add_timer(std::chrono::milliseconds interval, std::function<bool()> tick) {
  if (!glib::MainThreadQueue::on_main_thread()) return fail("timers are added on the main thread");
  if (queue_->closed()) return fail(std::string(kLoopEnded));
  auto timer = std::make_shared<Timer>(Timer{std::move(tick)});
  // The source owns a boxed shared_ptr to the timer, so the timer lives as long as the source, and
  // the box is freed when the source is removed. A negative interval is clamped to 0.
  timer->source = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(interval.count(), 0)),
      +[](gpointer data) noexcept -> gboolean {
        auto& timer = **static_cast<std::shared_ptr<Timer>*>(data);
        if (timer.tick()) return G_SOURCE_CONTINUE;
        timer.running = false;
        return G_SOURCE_REMOVE;
      },
      glib::box(timer), glib::free_box<std::shared_ptr<Timer>>);
  // timers_ keeps only weak pointers, for close(); entries whose source and Subscription are both
  // gone are pruned here.
  std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
  timers_.push_back(timer);
  return Subscription([timer] { timer->stop(); });
}

void GtkApp::open_url(const std::string& url, std::function<void(Status)> done) {
  // The launch context comes from the default display, so it is made on the main thread. The
  // result callback unboxes done and skips it when it is empty.
  Status posted = queue_->post([url, done] {
    auto context = glib::GRef<GdkAppLaunchContext>::adopt(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    g_app_info_launch_default_for_uri_async(
        url.c_str(), G_APP_LAUNCH_CONTEXT(context.get()), nullptr,
        +[](GObject*, GAsyncResult* result, gpointer data) noexcept {
          auto done = glib::unbox<std::function<void(Status)>>(data);
          glib::GErrorSlot error;
          const bool launched = g_app_info_launch_default_for_uri_finish(result, error.out()) != FALSE;
          if (!*done) return;
          (*done)(launched ? ok() : Status(fail(error ? error.message() : "no application can open the URL")));
        },
        glib::box(std::move(done)));
  });
  // The loop has ended: nothing will run on the main thread any more.
  if (!posted && done) done(fail(posted.error()));
}

Result<WindowRef> GtkApp::create_window(WindowOptions window, WebviewOptions webview) {
  if (!glib::MainThreadQueue::on_main_thread()) return fail("windows are created on the main thread");
  if (queue_->closed()) return fail(std::string(kLoopEnded));
  // The label is copied before window is moved into WindowCore::create.
  const std::string label = window.label;
  auto core = WindowCore::create(*this, std::move(window), std::move(webview));
  if (!core) return fail(core.error());
  WindowRef handle = (*core)->handle();
  // A window of this label that went from outside has left only its husk.
  windows_.insert_or_assign(label, std::move(*core));
  return handle;
}

void GtkApp::request_exit() {
  (void)queue_->post([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->exit_.request();
  });
}

Result<std::unique_ptr<ExitHold>> GtkApp::hold_exit() {
  if (!glib::MainThreadQueue::on_main_thread()) return fail("the exit is held on the main thread");
  return exit_.hold();
}

WebKitWebContext* GtkApp::web_context() {
  if (web_context_) return web_context_.get();
  web_context_ = make_web_context(paths_, embedded_asset_);
  // An empty extensions directory falls back to web-extensions under the resource directory, when
  // the path service has one; otherwise it stays empty.
  std::filesystem::path extensions = web_extensions_dir_;
  if (extensions.empty()) {
    auto resources = paths_.resource_dir();
    if (resources) extensions = *resources / "web-extensions";
  }
  bridge_pages_ = std::make_unique<BridgePages>(web_context_.get(), extensions);
  // Off unless the application asked for it: WebKit then accepts no session.
  if (allows_automation_) {
    // The automation host asks for a view when it needs one: the first webview marked for
    // automation in a live window, in label order.
    automation_ = std::make_unique<AutomationHost>(web_context_.get(), product_name_, [this]() -> WebKitWebView* {
      for (const auto& [label, window] : windows_) {
        if (window->slot()->core == nullptr) continue;
        for (WebviewCore* webview : window->webviews()) {
          if (webview->automation()) return webview->view();
        }
      }
      return nullptr;
    });
  }
  return web_context_.get();
}

BridgePages& GtkApp::bridge_pages() {
  (void)web_context();
  return *bridge_pages_;
}

void GtkApp::deliver_page_load(Webview& webview, PageLoadEvent event, const std::string& url) {
  if (on_page_load_) on_page_load_(webview, event, url);
}

void GtkApp::deliver_invocation(Invocation invocation) {
  if (!on_invoke_) {
    // Without an invoke handler, every invocation is rejected at once rather than left unanswered.
    invocation.answer.reject("the application takes no commands");
    return;
  }
  on_invoke_(std::move(invocation));
}

void GtkApp::retire(std::unique_ptr<WebviewCore> webview) {
  if (!webview) return;
  retired_.push_back(std::move(webview));
  // Only one idle source is pending at a time, and webviews retired before it runs are freed
  // together.
  if (!free_retired_) free_retired_ = glib::SourceId(g_idle_add(on_free_retired, this));
}

gboolean GtkApp::on_free_retired(gpointer self) noexcept {
  auto& app = *static_cast<GtkApp*>(self);
  // The source ends by returning G_SOURCE_REMOVE, so its id is forgotten rather than removed
  // again.
  app.free_retired_.forget();
  app.retired_.clear();
  return G_SOURCE_REMOVE;
}

WindowCore* GtkApp::focused_window() const {
  GtkWindow* active = gtk_application_get_active_window(application_);
  for (const auto& [label, window] : windows_) {
    // A window whose slot has no core is skipped, so a husk that matches the active window is not
    // returned.
    if (window->native() == active && window->slot()->core != nullptr) return window.get();
  }
  return nullptr;
}

void GtkApp::perform(StandardItem item) {
  WindowCore* window = focused_window();
  // Quit and About do not need a focused window; without one, About gets no parent.
  if (item == StandardItem::Quit) {
    request_exit();
    return;
  }
  if (item == StandardItem::About) {
    gtk_show_about_dialog(window != nullptr ? window->native() : nullptr, "program-name",
                          product_name_.c_str(), nullptr);
    return;
  }
  if (window == nullptr) return;
  // Refusals (a window that cannot be minimized, ...) are simply no action.
  switch (item) {
    case StandardItem::CloseWindow:
      (void)window->request_close();
      return;
    case StandardItem::ToggleFullscreen:
      (void)window->set_fullscreen(!window->state().fullscreen);
      return;
    case StandardItem::Minimize:
      (void)window->minimize();
      return;
    case StandardItem::Maximize:
      (void)window->toggle_maximize();
      return;
    default:
      break;
  }
  const char* command = editing_command(item);
  if (command == nullptr) return;
  // The webview that has the keyboard, else the main one.
  GtkWidget* focus = gtk_window_get_focus(window->native());
  WebviewCore* target = window->main_webview();
  for (WebviewCore* webview : window->webviews()) {
    if (webview->widget() == focus) target = webview;
  }
  // A null target, with no main webview and no focused one, does nothing.
  if (target != nullptr) webkit_web_view_execute_editing_command(target->view(), command);
}

void GtkApp::hide_windows() {
  for (const auto& [label, window] : windows_) {
    if (window->slot()->core != nullptr) (void)window->hide();
  }
  // The exit may take a while: the windows leave the screen now, not when
  // the loop next gets round to flushing.
  if (GdkDisplay* display = gdk_display_get_default()) {
    gdk_display_flush(display);
    // Sync waits until the display server has processed the hide requests.
    gdk_display_sync(display);
  }
}

void GtkApp::end_loop() { queue_->close(); }

void GtkApp::close() {
  queue_->close();
  for (const auto& weak : timers_) {
    if (auto timer = weak.lock()) timer->stop();
  }
  timers_.clear();
  // Each window is shut down while it is still in the map, and then all of them are destroyed.
  for (auto& [label, window] : windows_) window->shut_down();
  windows_.clear();
  retired_.clear();
  // Removes the pending idle, since retired_ is already empty and the idle holds a raw pointer to
  // this App, which may be destroyed after close().
  free_retired_.remove();
  // Queued tasks are gone (and with them every wait for the main thread), so
  // the workers can finish what they run.
  workers_.shutdown();
  // The automation host and the bridge pages are reset before the web context they were built on.
  automation_.reset();
  bridge_pages_.reset();
  web_context_.reset();
}

}  // namespace kestrimo::shell::gtk
