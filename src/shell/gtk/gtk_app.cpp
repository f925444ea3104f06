#include "shell/gtk/gtk_app.h"

#include <gio/gio.h>

#include <thread>
#include <utility>

#include "shell/gtk/embedded_scheme.h"

namespace kestrimo::shell::gtk {

namespace {

// The pool serves short native requests from commands; a few threads are
// plenty, and it never needs more than the machine can run at once.
std::size_t worker_count() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 2 : std::min<std::size_t>(cores, 4);
}

}  // namespace

GtkApp::GtkApp(GtkApplication* application, const config::AppConfig& config,
               PageLoadHandler on_page_load, std::function<void()> on_close_request)
    : application_(application),
      on_page_load_(std::move(on_page_load)),
      on_close_request_(std::move(on_close_request)),
      paths_(config.identity.identifier),
      workers_(worker_count()) {}

GtkApp::~GtkApp() = default;

Status GtkApp::post_to_main(std::function<void()> task) { return main_queue_.post(std::move(task)); }

Status GtkApp::spawn_task(std::function<void()> task) { return workers_.submit(std::move(task)); }

Status GtkApp::open_url(const std::string& url) {
  GErrorSlot error;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) {
    return fail(error ? error.message() : "no application can open " + url);
  }
  return ok();
}

WebKitWebContext* GtkApp::web_context() {
  if (!web_context_) {
    web_context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    register_embedded_scheme(web_context_.get());
  }
  return web_context_.get();
}

Result<Window*> GtkApp::create_window(const config::WindowDefinition& definition,
                                      std::vector<DocumentStartScript> scripts) {
  if (!MainThreadQueue::on_main_thread()) return fail("windows are created on the main thread only");
  if (windows_.contains(definition.label)) {
    return fail("a window labelled " + std::string(definition.label) + " exists already");
  }
  WebviewOptions options{
      .label = std::string(definition.label),
      .context = web_context(),
      .scripts = std::move(scripts),
      .file_drop = definition.file_drop,
  };
  auto window = std::make_unique<GtkShellWindow>(application_, definition, std::move(options),
                                                 on_page_load_, on_close_request_);
  GtkShellWindow* created = window.get();
  windows_.emplace(std::string(definition.label), std::move(window));
  if (auto loaded = created->webview().navigate(config::embedded_url(definition.start_page)); !loaded) {
    windows_.erase(std::string(definition.label));
    return fail(loaded.error());
  }
  return created;
}

Webview* GtkApp::webview(std::string_view label) {
  for (auto& [_, window] : windows_) {
    if (window->webview().label() == label) return &window->webview();
  }
  return nullptr;
}

GtkShellWindow* GtkApp::window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

void GtkApp::hide_windows() {
  for (auto& [_, window] : windows_) {
    if (!window->destroyed()) gtk_widget_hide(GTK_WIDGET(window->native()));
  }
}

void GtkApp::end_loop() { main_queue_.close(); }

void GtkApp::close() {
  main_queue_.close();
  windows_.clear();
  workers_.shutdown();
  web_context_.reset();
}

}  // namespace kestrimo::shell::gtk
