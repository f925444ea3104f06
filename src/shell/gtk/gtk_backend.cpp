#include "shell/gtk/gtk_backend.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/menu_bar.h"
#include "shell/gtk/web_sandbox.h"

namespace kestrimo::shell::gtk {

namespace {

RunEvent event_of(RunEvent::Kind kind) {
  RunEvent event;
  event.kind = kind;
  return event;
}

// The name an instance owns on the session bus for as long as its process
// lives, beside the application's own name (the identifier), which it gives
// up as soon as it begins to exit. A launch during that exit thus becomes
// the primary instance at once, and then queues for this name: the bus hands
// it over when the exiting process has gone, and only then does the new
// instance set up (its window, its runtime).
std::string instance_name(const std::string& identifier) { return identifier + ".Instance"; }

// Owns a bus name until it goes (g_bus_unown_name).
class BusNameOwner {
 public:
  BusNameOwner() = default;
  explicit BusNameOwner(guint id) : id_(id) {}
  BusNameOwner(BusNameOwner&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  BusNameOwner& operator=(BusNameOwner&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~BusNameOwner() { reset(); }
  void reset() {
    if (const guint id = std::exchange(id_, 0)) g_bus_unown_name(id);
  }

 private:
  guint id_ = 0;
};

// Everything one run of the application needs in its signal handlers. Lives
// on `run`'s stack for the whole main loop; every connection to it is
// removed before it goes.
class RunSession {
 public:
  RunSession(GtkApplication* application, AppOptions options, Handlers handlers)
      : application_(application), options_(std::move(options)), handlers_(std::move(handlers)) {}

  Result<int> outcome(int loop_status) const {
    if (build_error_) return fail(*build_error_);
    return setup_failed_ || sandbox_refused_ ? 1 : loop_status;
  }

  static void on_startup(GApplication*, gpointer self) noexcept { static_cast<RunSession*>(self)->start(); }
  static void on_activate(GApplication*, gpointer self) noexcept {
    auto& session = *static_cast<RunSession*>(self);
    // Handed over by a launch that raced the exit: nothing may come back.
    if (session.exiting()) return;
    // Until the previous instance has gone, setup waits (start()).
    if (!session.instance_ready_) {
      session.activated_early_ = true;
      return;
    }
    // Activation after the first (a second plain launch) has no meaning here.
    if (session.setup_ran_) {
      session.deliver(event_of(RunEvent::Kind::Other));
      return;
    }
    session.when_ready(std::nullopt);
  }
  static void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer self) noexcept {
    auto& session = *static_cast<RunSession*>(self);
    // A link handed to an instance that is exiting shows nothing again.
    if (session.exiting()) return;
    RunEvent event = event_of(RunEvent::Kind::OpenedUrls);
    for (gint i = 0; i < count; ++i) {
      glib::GCharPtr uri(g_file_get_uri(files[i]));
      if (uri) event.urls.emplace_back(uri.get());
    }
    if (!session.instance_ready_) {
      session.opened_early_.push_back(std::move(event));
      return;
    }
    session.when_ready(std::move(event));
  }
  // Only while the application's name is given up during the exit: the
  // application keeps running (GApplication would quit on it).
  static gboolean on_name_lost(GApplication*, gpointer) noexcept { return TRUE; }
  static void on_shutdown(GApplication*, gpointer self) noexcept { static_cast<RunSession*>(self)->finish(); }
  static gboolean on_exit_signal(gpointer self) noexcept {
    auto& session = *static_cast<RunSession*>(self);
    if (session.app_) {
      session.app_->request_exit();
    } else {
      g_application_quit(G_APPLICATION(session.application_));
    }
    return G_SOURCE_CONTINUE;  // a second signal changes nothing
  }

 private:
  // The primary instance starts: the App exists from here to the shutdown.
  void start() {
    app_ = std::make_shared<GtkApp>(
        application_, options_, handlers_,
        [this] {
          give_up_application_name();
          deliver(event_of(RunEvent::Kind::ExitRequested));
        },
        [this] { quit(); });
    handle_ = app_;
    // The application lives until its exit, not until its last window goes:
    // windows may be created hidden, or not at all.
    g_application_hold(G_APPLICATION(application_));
    held_ = true;

    if (handlers_.menu) {
      auto menu = handlers_.menu(handle_);
      if (menu) {
        auto bar = MenuBar::install(
            application_, *menu,
            {.item = [this](const std::string& id) {
               if (handlers_.menu_event) handlers_.menu_event(handle_, MenuEvent{id});
             },
             .standard = [this](StandardItem item) { app_->perform(item); }});
        if (bar) {
          menu_bar_ = std::move(*bar);
        } else {
          build_error_ = bar.error();
        }
      } else {
        build_error_ = menu.error();
      }
    }
    if (build_error_) {
      quit();
      return;
    }
    await_previous_instance();
  }

  bool exiting() const { return app_ && app_->exit_requested(); }

  // The session bus connection of a unique instance, or null (a run of its
  // own, or no bus: then there is no other instance to wait for).
  GDBusConnection* unique_connection() const {
    if (options_.automation) return nullptr;
    return g_application_get_dbus_connection(G_APPLICATION(application_));
  }

  // Queues for the instance name; setup runs once it is ours, which is at
  // once unless an instance that is exiting still holds it.
  void await_previous_instance() {
    GDBusConnection* connection = unique_connection();
    if (connection == nullptr) {
      instance_acquired();
      return;
    }
    const std::string name = instance_name(options_.identifier);
    instance_name_ = BusNameOwner(g_bus_own_name_on_connection(
        connection, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, gpointer self) noexcept {
          static_cast<RunSession*>(self)->instance_acquired();
        },
        // Queued behind an instance still there: GLib reports the name as
        // not ours, and hands it over later. Only a bus gone away (no
        // connection) leaves nothing to wait for.
        +[](GDBusConnection* connection, const gchar*, gpointer self) noexcept {
          if (connection == nullptr) static_cast<RunSession*>(self)->instance_acquired();
        },
        this, nullptr));
  }

  void instance_acquired() {
    if (std::exchange(instance_ready_, true) || exiting()) return;
    auto opened = std::exchange(opened_early_, {});
    if (!std::exchange(activated_early_, false) && opened.empty()) return;
    // Then the sandbox check, the setup, and what the launches asked for.
    if (opened.empty()) when_ready(std::nullopt);
    for (RunEvent& event : opened) when_ready(std::move(event));
  }

  // New launches must not be handed to an instance on its way out: the
  // application's name goes now, the instance name with the process.
  void give_up_application_name() {
    GDBusConnection* connection = unique_connection();
    if (connection == nullptr) return;
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "ReleaseName", g_variant_new("(s)", options_.identifier.c_str()), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  }

  // The setup runs once it is known that WebKit's sandbox can start its
  // processes, before any webview exists; what the launch asked for (opened
  // URLs) is delivered after it.
  void when_ready(std::optional<RunEvent> event) {
    if (build_error_ || sandbox_refused_) return;
    if (setup_ran_) {
      if (!setup_failed_ && event) deliver(*event);
      return;
    }
    if (event) pending_.push_back(std::move(*event));
    if (std::exchange(probing_, true)) return;
    if (auto off = sandbox_switched_off_by()) {
      // The user's own choice is said out loud; the test harness's is not.
      if (*off == kWebKitNoSandboxVariable) {
        std::fprintf(stderr, "kestrimo: the web content sandbox is off (%s is set)\n", off->c_str());
      }
      ready();
      return;
    }
    probe_web_sandbox(SandboxTools{}, [this, alive = std::weak_ptr<bool>(alive_)](Status status) {
      if (alive.expired()) return;
      if (status) {
        ready();
      } else {
        refuse(status.error());
      }
    });
  }

  void ready() {
    if (!app_ || app_->exit_requested()) return;
    if (!run_setup()) return;
    for (const RunEvent& event : std::exchange(pending_, {})) deliver(event);
  }

  // No webview is ever made: the user is told why, and the program ends
  // with a failure once the message is closed (or on a signal).
  void refuse(const std::string& reason) {
    if (!app_ || app_->exit_requested()) return;
    sandbox_refused_ = true;
    pending_.clear();
    std::fprintf(stderr, "%s\n", sandbox_refusal_log_line(reason).c_str());
    show_sandbox_refusal(application_, options_.product_name, reason, [this, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired() && app_) app_->request_exit();
    });
  }

  // Runs the setup handler once; false when it failed (or failed before, or
  // the application could not be built).
  bool run_setup() {
    if (build_error_) return false;
    if (setup_ran_) return !setup_failed_;
    setup_ran_ = true;
    Status status = handlers_.setup ? handlers_.setup(handle_) : ok();
    if (!status) {
      std::fprintf(stderr, "Failed to setup app: %s\n", status.error().c_str());
      setup_failed_ = true;
      app_->request_exit();
    }
    return !setup_failed_;
  }

  void deliver(const RunEvent& event) {
    if (handle_ && handlers_.run_event) handlers_.run_event(handle_, event);
  }

  void quit() {
    if (std::exchange(held_, false)) g_application_release(G_APPLICATION(application_));
    g_application_quit(G_APPLICATION(application_));
  }

  // The loop has ended, however it ended.
  void finish() {
    if (!app_) return;
    if (!build_error_ && !app_->exit_requested()) deliver(event_of(RunEvent::Kind::ExitRequested));
    app_->end_loop();
    if (!build_error_) deliver(event_of(RunEvent::Kind::Exit));
    menu_bar_.reset();
    app_->close();
  }

  GtkApplication* application_;
  const AppOptions options_;
  const Handlers handlers_;
  std::shared_ptr<GtkApp> app_;
  AppHandle handle_;
  std::unique_ptr<MenuBar> menu_bar_;
  std::optional<std::string> build_error_;
  bool held_ = false;
  bool setup_ran_ = false;
  bool setup_failed_ = false;
  BusNameOwner instance_name_;
  bool instance_ready_ = false;
  bool activated_early_ = false;
  std::vector<RunEvent> opened_early_;
  bool probing_ = false;
  bool sandbox_refused_ = false;
  std::vector<RunEvent> pending_;
  // Callbacks that may outlive the run check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

Result<int> GtkBackend::run(AppOptions options, Handlers handlers) {
  if (!g_application_id_is_valid(options.identifier.c_str())) {
    return fail("invalid application identifier: " + options.identifier);
  }
  // The program name gives the X window class its name, whatever the
  // executable happens to be called.
  g_set_prgname(options.package_name.c_str());
  g_set_application_name(options.product_name.c_str());

  // A run driven by automation is its own instance: a driver's session must
  // never land in, or be handed over to, another KESTRIMO.
  const auto flags = static_cast<GApplicationFlags>(
      G_APPLICATION_HANDLES_OPEN | (options.automation ? G_APPLICATION_NON_UNIQUE : 0));
  auto application = glib::GRef<GtkApplication>::adopt(gtk_application_new(options.identifier.c_str(), flags));
  RunSession session(application.get(), std::move(options), std::move(handlers));
  std::vector<glib::SignalConnection> connections;
  connections.push_back(glib::connect_signal(application.get(), "startup", RunSession::on_startup, &session));
  connections.push_back(glib::connect_signal(application.get(), "activate", RunSession::on_activate, &session));
  connections.push_back(glib::connect_signal(application.get(), "open", RunSession::on_open, &session));
  connections.push_back(glib::connect_signal(application.get(), "shutdown", RunSession::on_shutdown, &session));
  connections.push_back(glib::connect_signal(application.get(), "name-lost", RunSession::on_name_lost, &session));
  glib::SourceId on_sigterm(g_unix_signal_add(SIGTERM, RunSession::on_exit_signal, &session));
  glib::SourceId on_sigint(g_unix_signal_add(SIGINT, RunSession::on_exit_signal, &session));

  const int loop_status = g_application_run(G_APPLICATION(application.get()), argc_, argv_);
  return session.outcome(loop_status);
}

}  // namespace kestrimo::shell::gtk
