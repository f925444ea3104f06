#include "shell/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/gtk/glib_raii.h"
#include "shell/gtk/gtk_app.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kQuitAction = "quit";

RunEvent event_of(RunEvent::Kind kind) {
  RunEvent event;
  event.kind = kind;
  return event;
}

// Everything one run of the application needs in its signal handlers. Lives
// on `run`'s stack for the whole main loop; every connection to it is
// removed before it goes.
class RunSession {
 public:
  RunSession(GtkApplication* application, const config::AppConfig& config, Handlers handlers)
      : application_(application), config_(config), handlers_(std::move(handlers)) {}

  int exit_status(int loop_status) const { return setup_failed_ ? 1 : loop_status; }

  static void on_startup(GApplication*, gpointer self) noexcept {
    static_cast<RunSession*>(self)->start();
  }
  static void on_activate(GApplication*, gpointer self) noexcept {
    auto& session = *static_cast<RunSession*>(self);
    // Activation after the first (a second plain launch) has no meaning here.
    if (session.setup_ran_) {
      session.deliver(event_of(RunEvent::Kind::Other));
      return;
    }
    session.run_setup();
  }
  static void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer self) noexcept {
    auto& session = *static_cast<RunSession*>(self);
    if (!session.run_setup()) return;
    RunEvent event = event_of(RunEvent::Kind::OpenedUrls);
    for (gint i = 0; i < count; ++i) {
      GCharPtr uri(g_file_get_uri(files[i]));
      if (uri) event.urls.emplace_back(uri.get());
    }
    session.deliver(event);
  }
  static void on_shutdown(GApplication*, gpointer self) noexcept {
    static_cast<RunSession*>(self)->finish();
  }
  static gboolean on_exit_signal(gpointer self) noexcept {
    static_cast<RunSession*>(self)->request_exit();
    return G_SOURCE_CONTINUE;
  }
  static void on_quit(GSimpleAction*, GVariant*, gpointer self) noexcept {
    static_cast<RunSession*>(self)->request_exit();
  }

 private:
  // The primary instance starts: the App exists from here to the shutdown.
  void start() {
    app_ = std::make_shared<GtkApp>(
        application_, config_,
        [this](Webview& webview, PageLoadEvent event, const std::string& url) {
          if (handlers_.page_load) handlers_.page_load(webview, event, url);
        },
        [this] { request_exit(); });
    handle_ = app_;

    quit_action_ = GRef<GSimpleAction>::adopt(g_simple_action_new(kQuitAction, nullptr));
    quit_activated_ = connect_signal(quit_action_.get(), "activate", on_quit, this);
    g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(quit_action_.get()));
    const char* quit_accels[] = {"<Primary>q", nullptr};
    gtk_application_set_accels_for_action(application_, "app.quit", quit_accels);

    // The application lives until an exit is requested, not until its last
    // window goes: the main window is created hidden and may be absent.
    g_application_hold(G_APPLICATION(application_));
    held_ = true;
  }

  // Runs the setup handler once; false when it failed (or failed before).
  bool run_setup() {
    if (setup_ran_) return !setup_failed_;
    setup_ran_ = true;
    Status status = handlers_.setup ? handlers_.setup(handle_) : ok();
    if (!status) {
      std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
      setup_failed_ = true;
      request_exit();
    }
    return !setup_failed_;
  }

  void deliver(const RunEvent& event) {
    if (handle_ && handlers_.run_event) handlers_.run_event(handle_, event);
  }

  void request_exit() {
    if (exit_requested_) return;
    exit_requested_ = true;
    if (!app_) {
      // Not the primary instance (or not started yet): nothing to stop.
      g_application_quit(G_APPLICATION(application_));
      return;
    }
    // The handler may take a while (it stops the runtime); the window goes
    // away at once rather than freezing in place.
    app_->hide_windows();
    deliver(event_of(RunEvent::Kind::ExitRequested));
    if (held_) {
      held_ = false;
      g_application_release(G_APPLICATION(application_));
    }
    g_application_quit(G_APPLICATION(application_));
  }

  // The loop has ended, however it ended.
  void finish() {
    if (!exit_requested_) {
      exit_requested_ = true;
      deliver(event_of(RunEvent::Kind::ExitRequested));
    }
    app_->end_loop();
    deliver(event_of(RunEvent::Kind::Exit));
    app_->close();
    quit_activated_.disconnect();
  }

  GtkApplication* application_;
  const config::AppConfig& config_;
  Handlers handlers_;
  std::shared_ptr<GtkApp> app_;
  AppHandle handle_;
  GRef<GSimpleAction> quit_action_;
  SignalConnection quit_activated_;
  bool held_ = false;
  bool setup_ran_ = false;
  bool setup_failed_ = false;
  bool exit_requested_ = false;
};

}  // namespace

Result<int> GtkBackend::run(const config::AppConfig& config, Handlers handlers) {
  const std::string identifier(config.identity.identifier);
  if (!g_application_id_is_valid(identifier.c_str())) {
    return fail("invalid application identifier: " + identifier);
  }
  // The program name gives the X window class and WebKit's storage folder
  // their name, whatever the executable happens to be called.
  const std::string package_name(config.identity.package_name);
  const std::string product_name(config.identity.product_name);
  g_set_prgname(package_name.c_str());
  g_set_application_name(product_name.c_str());

  auto application = GRef<GtkApplication>::adopt(
      gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_OPEN));
  RunSession session(application.get(), config, std::move(handlers));
  std::vector<SignalConnection> connections;
  connections.push_back(connect_signal(application.get(), "startup", RunSession::on_startup, &session));
  connections.push_back(connect_signal(application.get(), "activate", RunSession::on_activate, &session));
  connections.push_back(connect_signal(application.get(), "open", RunSession::on_open, &session));
  connections.push_back(connect_signal(application.get(), "shutdown", RunSession::on_shutdown, &session));
  SourceId on_sigterm(g_unix_signal_add(SIGTERM, RunSession::on_exit_signal, &session));
  SourceId on_sigint(g_unix_signal_add(SIGINT, RunSession::on_exit_signal, &session));

  const int loop_status = g_application_run(G_APPLICATION(application.get()), argc_, argv_);
  return session.exit_status(loop_status);
}

}  // namespace kestrimo::shell::gtk
