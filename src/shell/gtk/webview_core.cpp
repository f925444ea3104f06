#include "shell/gtk/webview_core.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/url/url.h"
#include "shell/gtk/bridge.h"
#include "shell/gtk/gtk_app.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/window_core.h"

namespace kestrimo::shell::gtk {

namespace {

// The script world of the paint check (when_painted).
constexpr const char* kPaintWorld = "kestrimo-paint";
constexpr const char* kMainHasNoPlacement = "the main webview fills its window and has no placement of its own";

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};

glib::GRef<WebKitUserContentManager> content_manager_with(const std::vector<DocumentStartScript>& scripts) {
  auto manager = glib::GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& script : scripts) {
    const auto frames = script.scope == ScriptScope::TopFrame ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                              : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    std::unique_ptr<WebKitUserScript, UserScriptUnref> user_script(webkit_user_script_new(
        script.source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager.get(), user_script.get());
  }
  return manager;
}

std::string uri_of(WebKitURIRequest* request) {
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

// The completion value as JSON text: undefined (and anything JSON cannot
// hold) as "null".
std::string json_of(JSCValue* value) {
  if (jsc_value_is_undefined(value)) return "null";
  const glib::GCharPtr json(jsc_value_to_json(value, 0));
  jsc_context_clear_exception(jsc_value_get_context(value));
  return json ? json.get() : "null";
}

// WebKit reports an exception as "<source>:<line>:<column>: <message>"; the
// page's own message is what follows the first such location.
std::string exception_message(const std::string& report) {
  for (std::size_t colon = report.find(':'); colon != std::string::npos; colon = report.find(':', colon + 1)) {
    std::size_t at = colon + 1;
    auto digits = [&] {
      const std::size_t start = at;
      while (at < report.size() && report[at] >= '0' && report[at] <= '9') ++at;
      return at > start;
    };
    if (digits() && at < report.size() && report[at] == ':' && (++at, digits()) &&
        report.compare(at, 2, ": ") == 0) {
      return report.substr(at + 2);
    }
  }
  return report;
}

// The outcome of an evaluation as the shell reports it.
Result<std::string> evaluation_outcome(JSCValue* value, const glib::GErrorSlot& error) {
  if (value != nullptr) return json_of(value);
  // A value WebKit cannot hand over (a function, a symbol) is no JSON value.
  if (error.matches(WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT)) return std::string("null");
  return fail(exception_message(error.message()));
}

// WebKitGTK (2.50, GTK 3) gives every view an internal GtkTextView, which it
// translates key presses into editing commands with, parents it to the view
// and never takes it out again: destroying the view leaves it behind,
// parented to the dead view, with its text buffer, style and signal handlers,
// some 11 kB a view. Taken out just before the view is destroyed, it goes
// with WebKit's own reference when the view is freed.
void release_key_binding_widgets(GtkWidget* view) {
  std::vector<GtkWidget*> text_views;
  gtk_container_forall(
      GTK_CONTAINER(view),
      +[](GtkWidget* child, gpointer found) noexcept {
        if (GTK_IS_TEXT_VIEW(child)) static_cast<std::vector<GtkWidget*>*>(found)->push_back(child);
      },
      &text_views);
  for (GtkWidget* text_view : text_views) {
    if (gtk_widget_get_parent(text_view) == view) gtk_widget_unparent(text_view);
  }
}

bool is_download(WebKitResponsePolicyDecision* decision) {
  if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return true;
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response != nullptr ? webkit_uri_response_get_http_headers(response) : nullptr;
  const char* disposition =
      headers != nullptr ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

}  // namespace

struct WebviewCore::PendingScript {
  std::string script;
  std::function<void(Result<std::string>)> done;  // empty: fire and forget
  bool paint_check = false;                       // a when_painted check, no script
};

// An evaluation in flight; whichever comes first, WebKit's answer or the
// webview's end, answers it.
struct WebviewCore::Evaluation {
  std::function<void(Result<std::string>)> done;
  void finish(Result<std::string> outcome) {
    if (auto call = std::exchange(done, nullptr)) call(std::move(outcome));
  }
};

Result<std::unique_ptr<WebviewCore>> WebviewCore::create(GtkApp& app, WindowCore& window,
                                                         WebviewOptions options, bool is_main) {
  // WebKit takes any text and fails later, in a load-failed signal nobody
  // would hear; an address that is not a URL at all is refused here.
  if (!options.url.empty()) {
    if (auto parsed = url::parse(options.url); !parsed) return fail(parsed.error());
  }
  return std::make_unique<WebviewCore>(Key{}, app, window, std::move(options), is_main);
}

WebviewCore::WebviewCore(Key, GtkApp& app, WindowCore& window, WebviewOptions options, bool is_main)
    : app_(app),
      window_(window),
      label_(std::move(options.label)),
      is_main_(is_main),
      hooks_(std::move(options.hooks)),
      start_url_(std::move(options.url)),
      start_focused_(options.focused),
      deny_permission_requests_(options.deny_permission_requests),
      allow_downloads_(options.allow_downloads),
      slot_(std::make_shared<WebviewSlot>()) {
  slot_->core = this;
  content_ = content_manager_with(options.scripts);
  auto settings = make_webview_settings();
  view_ = glib::GRef<WebKitWebView>::retain(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app_.web_context(), "user-content-manager",
                   content_.get(), "settings", settings.get(), "is-controlled-by-automation",
                   options.automation && app_.allows_automation() ? TRUE : FALSE, nullptr)));
  if (options.bridge) {
    bridge_ = std::make_unique<Bridge>(
        view_.get(), app_.bridge_pages(), app_.queue(), [slot = slot_] { return slot->core != nullptr; },
        [this](std::string command, std::string arguments, Answer answer) {
          app_.deliver_invocation(Invocation{std::move(command), std::move(arguments), handle_,
                                             window_.handle(), committed_url_, std::move(answer)});
        });
  }
  if (options.transparent) {
    const GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_.get(), &transparent);
  }
  gtk_widget_set_name(widget(), label_.c_str());
  // Dropping files on the view is WebKit's default (the page receives the
  // drop events); without file drop the view accepts no drops at all.
  if (!options.file_drop) gtk_drag_dest_unset(widget());
  // Downloads the page starts by itself (a link with a download attribute)
  // reach only the web context, which cancels those of views marked so.
  if (!allow_downloads_) g_object_set_data(G_OBJECT(view_.get()), kNoDownloadsKey, GINT_TO_POINTER(1));

  connections_.push_back(glib::connect_signal(view_.get(), "decide-policy", on_decide_policy, this));
  connections_.push_back(glib::connect_signal(view_.get(), "create", on_create, this));
  connections_.push_back(glib::connect_signal(view_.get(), "notify::title", on_title, this));
  connections_.push_back(glib::connect_signal(view_.get(), "load-changed", on_load_changed, this));
  connections_.push_back(glib::connect_signal(view_.get(), "load-failed", on_load_failed, this));
  connections_.push_back(glib::connect_signal(view_.get(), "permission-request", on_permission_request, this));
  connections_.push_back(
      glib::connect_signal(view_.get(), "web-process-terminated", on_web_process_terminated, this));
  // Seen before WebKit takes the press: where a window move would start.
  connections_.push_back(glib::connect_signal(view_.get(), "button-press-event", on_press, this));
  if (is_main_) connections_.push_back(glib::connect_signal(view_.get(), "close", on_close, this));
}

WebviewCore::~WebviewCore() { shut_down(); }

void WebviewCore::start() {
  if (!start_url_.empty()) {
    awaiting_commit_ = true;
    webkit_web_view_load_uri(view_.get(), start_url_.c_str());
  }
  if (start_focused_) gtk_widget_grab_focus(widget());
}

// ---------------------------------------------------------------------------
// Hooks

gboolean WebviewCore::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) noexcept {
  auto& core = *static_cast<WebviewCore*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // WebKit would save what it cannot show, or what is sent as an attachment.
    if (core.allow_downloads_ || !is_download(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = uri_of(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Never a new window; the hook hears what the page asked for.
    webkit_policy_decision_ignore(decision);
    if (core.hooks_.new_window) core.hooks_.new_window(*core.handle_, uri);
    return TRUE;
  }
  if (!core.hooks_.navigation || core.hooks_.navigation(*core.handle_, uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WebviewCore::on_close(WebKitWebView*, gpointer self) noexcept {
  // WebKit takes the page for closed only once its view is gone, so the
  // window goes at once; a window destroyed that way is a close for the
  // application, which then exits as usual.
  gtk_widget_destroy(GTK_WIDGET(static_cast<WebviewCore*>(self)->window_.native()));
}

GtkWidget* WebviewCore::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept {
  // window.open() asks here without a new-window policy decision first.
  auto& core = *static_cast<WebviewCore*>(self);
  if (core.hooks_.new_window) core.hooks_.new_window(*core.handle_, uri_of(webkit_navigation_action_get_request(action)));
  return nullptr;
}

void WebviewCore::on_title(GObject*, GParamSpec*, gpointer self) noexcept {
  auto& core = *static_cast<WebviewCore*>(self);
  if (!core.hooks_.title_changed) return;
  const char* title = webkit_web_view_get_title(core.view_.get());
  core.hooks_.title_changed(*core.handle_, title != nullptr ? title : "");
}

void WebviewCore::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  auto& core = *static_cast<WebviewCore*>(self);
  const char* uri_text = webkit_web_view_get_uri(view);
  const std::string uri = uri_text != nullptr ? uri_text : "";
  if (event == WEBKIT_LOAD_COMMITTED) {
    // The document that bridge calls and presses now come from; the view's
    // URI alone changes as soon as a navigation starts, before its page shows.
    core.committed_url_ = uri;
    ++core.commits_;
    if (std::exchange(core.awaiting_commit_, false)) core.check_painted();
    return;
  }
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_FINISHED) return;
  const PageLoadEvent page_event = event == WEBKIT_LOAD_STARTED ? PageLoadEvent::Started : PageLoadEvent::Finished;
  if (page_event == PageLoadEvent::Finished && !core.first_load_finished_) {
    core.first_load_finished_ = true;
    core.run_held();
  }
  if (core.hooks_.page_load) core.hooks_.page_load(*core.handle_, page_event, uri);
  if (core.shut_down_) return;
  core.app_.deliver_page_load(*core.handle_, page_event, uri);
}

gboolean WebviewCore::on_load_failed(WebKitWebView*, WebKitLoadEvent event, const char* failing_uri, GError*,
                                     gpointer self) noexcept {
  auto& core = *static_cast<WebviewCore*>(self);
  // Failed before its page replaced the old one: the old page stays, and it
  // is the one that counts as painted.
  if (event == WEBKIT_LOAD_STARTED && std::exchange(core.awaiting_commit_, false)) core.check_painted();
  // WebKit's error page would be loaded under the failing URL without asking
  // the navigation hook; for a URL the hook refuses, nothing is shown.
  if (!core.hooks_.navigation || failing_uri == nullptr) return FALSE;
  return core.hooks_.navigation(*core.handle_, failing_uri) ? FALSE : TRUE;
}

gboolean WebviewCore::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                            gpointer self) noexcept {
  if (!static_cast<WebviewCore*>(self)->deny_permission_requests_) return FALSE;  // WebKit's defaults
  webkit_permission_request_deny(request);
  return TRUE;
}

void WebviewCore::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                            gpointer self) noexcept {
  auto& core = *static_cast<WebviewCore*>(self);
  if (core.hooks_.web_process_terminated) core.hooks_.web_process_terminated(*core.handle_);
}

gboolean WebviewCore::on_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    static_cast<WebviewCore*>(self)->window_.note_primary_press(event->x_root, event->y_root, event->time);
  }
  return FALSE;  // the press goes on to WebKit
}

// ---------------------------------------------------------------------------
// Operations

Result<std::string> WebviewCore::url() const {
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (uri == nullptr) return fail("the webview has no page");
  return std::string(uri);
}

Status WebviewCore::navigate(const std::string& url) {
  if (auto parsed = url::parse(url); !parsed) return fail(parsed.error());
  awaiting_commit_ = true;
  webkit_web_view_load_uri(view_.get(), url.c_str());
  return ok();
}

Status WebviewCore::evaluate_script(const std::string& script) {
  if (!first_load_finished_) {
    held_scripts_.push_back({script, nullptr});
  } else {
    run_script(script, nullptr);
  }
  return ok();
}

void WebviewCore::evaluate_script_with_result(const std::string& script,
                                              std::function<void(Result<std::string>)> done) {
  if (!first_load_finished_) {
    held_scripts_.push_back({script, std::move(done)});
  } else {
    run_script(script, std::move(done));
  }
}

void WebviewCore::run_held() {
  for (auto& held : std::exchange(held_scripts_, {})) {
    if (held.paint_check) {
      check_painted();
    } else {
      run_script(held.script, std::move(held.done));
    }
  }
}

void WebviewCore::when_painted(std::function<void(Status)> done) {
  paint_waiters_.push_back(std::move(done));
  if (!first_load_finished_) {
    // After the scripts held before it (a failure text, say), so that the
    // frame it waits for shows what they did.
    held_scripts_.push_back({"", nullptr, true});
    return;
  }
  check_painted();
}

void WebviewCore::finish_paint_waiters(const Status& outcome) {
  for (auto& waiter : std::exchange(paint_waiters_, {})) {
    if (waiter) waiter(outcome);
  }
}

// Two animation frames: the first runs before a frame is drawn, the second
// before the next one, so by then the first has been drawn. Evaluated in a
// script world of our own, where the page cannot change requestAnimationFrame.
void WebviewCore::check_painted() {
  if (paint_waiters_.empty() || awaiting_commit_ || paint_check_running_ || !first_load_finished_) return;
  paint_check_running_ = true;
  paint_check_commit_ = commits_;
  static constexpr std::string_view kTwoFrames =
      "return new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));";
  webkit_web_view_call_async_javascript_function(
      view_.get(), kTwoFrames.data(), static_cast<gssize>(kTwoFrames.size()), nullptr, kPaintWorld, nullptr,
      nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) noexcept {
        auto slot = glib::unbox<std::shared_ptr<WebviewSlot>>(data);
        glib::GErrorSlot error;
        auto value = glib::GRef<JSCValue>::adopt(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
        WebviewCore* core = slot && *slot ? (*slot)->core : nullptr;
        if (core == nullptr) return;  // shut down: its waiters have heard
        core->paint_check_running_ = false;
        // A document that went away meanwhile (another navigation) is
        // checked again once its successor has committed.
        if (core->awaiting_commit_) return;
        if (core->commits_ != core->paint_check_commit_) {
          core->check_painted();
          return;
        }
        core->finish_paint_waiters(ok());
      },
      glib::box(slot_));
}

void WebviewCore::run_script(const std::string& script, std::function<void(Result<std::string>)> done) {
  std::erase_if(evaluations_, [](const auto& evaluation) { return !evaluation->done; });
  gpointer data = nullptr;
  if (done) {
    auto evaluation = std::make_shared<Evaluation>(Evaluation{std::move(done)});
    evaluations_.push_back(evaluation);
    data = glib::box(std::move(evaluation));
  }
  // WebKit keeps the view alive until the callback has run.
  webkit_web_view_evaluate_javascript(
      view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) noexcept {
        auto evaluation = glib::unbox<std::shared_ptr<Evaluation>>(data);
        glib::GErrorSlot error;
        auto value = glib::GRef<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
        if (evaluation) (*evaluation)->finish(evaluation_outcome(value.get(), error));
      },
      data);
}

Status WebviewCore::focus() {
  gtk_widget_grab_focus(widget());
  return ok();
}

Status WebviewCore::set_zoom(double factor) {
  if (!std::isfinite(factor) || factor <= 0) return fail("the zoom factor must be a positive number");
  webkit_web_view_set_zoom_level(view_.get(), factor);
  return ok();
}

double WebviewCore::zoom() const { return webkit_web_view_get_zoom_level(view_.get()); }

Status WebviewCore::check_child() const {
  if (is_main_) return fail(kMainHasNoPlacement);
  return ok();
}

Status WebviewCore::set_position(Point position) {
  if (auto child = check_child(); !child) return child;
  if (!std::isfinite(position.x) || !std::isfinite(position.y)) return fail("the position must be finite");
  // GTK places widgets on whole points.
  bounds_.x = std::round(position.x);
  bounds_.y = std::round(position.y);
  gtk_fixed_move(window_.child_layer(), widget(), static_cast<int>(bounds_.x), static_cast<int>(bounds_.y));
  return ok();
}

Status WebviewCore::set_size(Size size) {
  if (auto child = check_child(); !child) return child;
  if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 || size.height < 0) {
    return fail("the size must be finite and not negative");
  }
  bounds_.width = std::round(size.width);
  bounds_.height = std::round(size.height);
  gtk_widget_set_size_request(widget(), static_cast<int>(bounds_.width), static_cast<int>(bounds_.height));
  return ok();
}

Result<Rect> WebviewCore::bounds() const {
  if (auto child = check_child(); !child) return fail(child.error());
  return bounds_;
}

Status WebviewCore::show() {
  if (auto child = check_child(); !child) return child;
  gtk_widget_show(widget());
  // GTK does not lay out again a size request changed while the widget was
  // hidden (hide, resize, show keeps the old size); ask for it.
  gtk_widget_queue_resize(widget());
  return ok();
}

Status WebviewCore::hide() {
  if (auto child = check_child(); !child) return child;
  gtk_widget_hide(widget());
  return ok();
}

bool WebviewCore::is_visible() const { return gtk_widget_get_visible(widget()) != FALSE; }

void WebviewCore::shut_down() {
  if (shut_down_) return;
  shut_down_ = true;
  slot_->core = nullptr;
  slot_->closed = true;
  connections_.clear();
  bridge_.reset();
  for (auto& held : std::exchange(held_scripts_, {})) {
    if (held.done) held.done(fail(std::string(kClosedWebview)));
  }
  for (auto& evaluation : std::exchange(evaluations_, {})) evaluation->finish(fail(std::string(kClosedWebview)));
  finish_paint_waiters(fail(std::string(kClosedWebview)));
  app_.registry().remove_webview(label_);
  // Takes the view out of its container and closes its page; the reference
  // held here keeps the object until this core is freed.
  release_key_binding_widgets(widget());
  if (!gtk_widget_in_destruction(widget())) gtk_widget_destroy(widget());
}

}  // namespace kestrimo::shell::gtk
