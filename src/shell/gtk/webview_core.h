#pragma once
// The main-thread object behind a webview handle: one WebKitWebView with its
// own user content manager, the document-start scripts, the hooks and, for
// webviews with the bridge, the command bridge and drag regions.
//
// Main thread only. Created and owned by its WindowCore. `shut_down` ends it
// for good: hooks stop, pending evaluations are answered with kClosedWebview,
// the slot is cleared and the widget destroyed (which takes it out of its
// container); the C++ object itself is freed later by the application, so a
// hook that closes its own webview returns safely.
//
// Scripts evaluated before the view has finished loading its first page are
// held and run, in order, once it has: WebKit would otherwise run them in
// the empty document that the page replaces, so a failure reported during
// start-up would never reach the startup page.
//
// WebKit asks a main webview to close when a WebDriver session closes its
// browsing context (pages cannot: the main webview was not opened by a
// script); its window then goes, which the application takes as the user's
// close.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/gtk/registry.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class Bridge;
class GtkApp;
class WindowCore;
class WebviewCore;
using WebviewSlot = CoreSlot<WebviewCore>;

class WebviewCore {
 public:
  // Builds the view. Fails for a URL that does not parse.
  static Result<std::unique_ptr<WebviewCore>> create(GtkApp& app, WindowCore& window,
                                                     WebviewOptions options, bool is_main);
  // Once the handle is in place: loads the options' URL (if any) and takes
  // the focus if the options ask for it.
  void start();
  WebviewCore(const WebviewCore&) = delete;
  WebviewCore& operator=(const WebviewCore&) = delete;
  ~WebviewCore();

  const std::string& label() const { return label_; }
  bool is_main() const { return is_main_; }
  // Created for an automation session to drive (WebviewOptions::automation).
  bool automation() const { return view_ && webkit_web_view_is_controlled_by_automation(view_.get()) != FALSE; }
  WindowCore& window() const { return window_; }
  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }
  WebKitWebView* view() const { return view_.get(); }
  const std::shared_ptr<WebviewSlot>& slot() const { return slot_; }
  // The handle, published once the core is in place.
  const WebviewRef& handle() const { return handle_; }
  void set_handle(WebviewRef handle) { handle_ = std::move(handle); }
  // The document the view shows (its last committed load); empty before one.
  const std::string& committed_url() const { return committed_url_; }

  Result<std::string> url() const;
  Status navigate(const std::string& url);
  Status evaluate_script(const std::string& script);
  void evaluate_script_with_result(const std::string& script,
                                   std::function<void(Result<std::string>)> done);
  Status focus();
  Status set_zoom(double factor);
  double zoom() const;
  // Webview::when_painted: a frame drawn is known from the page itself (two
  // animation frames in a script world of our own have run), checked once
  // the awaited page has committed and after the scripts held before it.
  void when_painted(std::function<void(Status)> done);

  // Child webviews only: placement in points in the window's top layer.
  Status set_position(Point position);
  Status set_size(Size size);
  Result<Rect> bounds() const;
  Status show();
  Status hide();
  bool is_visible() const;

  void shut_down();

 private:
  struct PendingScript;
  struct Evaluation;

  struct Key {};

 public:
  WebviewCore(Key, GtkApp& app, WindowCore& window, WebviewOptions options, bool is_main);

 private:  Status check_child() const;
  void run_script(const std::string& script, std::function<void(Result<std::string>)> done);
  // The held scripts, then the paint checks asked for meanwhile.
  void run_held();
  void check_painted();
  void finish_paint_waiters(const Status& outcome);

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) noexcept;
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept;
  static void on_title(GObject*, GParamSpec*, gpointer self) noexcept;
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri, GError*,
                                 gpointer self) noexcept;
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self) noexcept;
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self) noexcept;
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;
  static void on_close(WebKitWebView*, gpointer self) noexcept;

  GtkApp& app_;
  WindowCore& window_;
  const std::string label_;
  const bool is_main_;
  WebviewHooks hooks_;
  std::string start_url_;
  bool start_focused_ = false;
  bool deny_permission_requests_ = false;
  bool allow_downloads_ = true;
  std::shared_ptr<WebviewSlot> slot_;
  WebviewRef handle_;
  glib::GRef<WebKitUserContentManager> content_;
  glib::GRef<WebKitWebView> view_;
  std::unique_ptr<Bridge> bridge_;
  std::string committed_url_;
  bool first_load_finished_ = false;
  // A navigation asked for whose page has not yet replaced the old one.
  bool awaiting_commit_ = false;
  std::vector<PendingScript> held_scripts_;
  std::vector<std::function<void(Status)>> paint_waiters_;
  bool paint_check_running_ = false;
  unsigned commits_ = 0;             // documents committed so far
  unsigned paint_check_commit_ = 0;  // the one the running check is in
  std::vector<std::shared_ptr<Evaluation>> evaluations_;
  Rect bounds_;
  bool shut_down_ = false;
  std::vector<glib::SignalConnection> connections_;
};

}  // namespace kestrimo::shell::gtk
