#include "shell/gtk/automation.h"

#include <utility>

namespace kestrimo::shell::gtk {

struct AutomationHost::Session {
  AutomationHost* host = nullptr;
  bool view_given = false;
  glib::SignalConnection create_web_view;
};

AutomationHost::AutomationHost(WebKitWebContext* context, std::string application_name,
                               std::function<WebKitWebView*()> driven_view)
    : application_name_(std::move(application_name)), driven_view_(std::move(driven_view)) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  started_ = glib::connect_signal(context, "automation-started", on_started, this);
}

AutomationHost::~AutomationHost() = default;

void AutomationHost::on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept {
  auto& host = *static_cast<AutomationHost*>(self);
  // A driver that asks for a browser by name finds ours under this one.
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host.application_name_.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);

  auto state = std::make_unique<Session>();
  state->host = &host;
  state->create_web_view = glib::connect_signal(session, "create-web-view", on_create_web_view, state.get());
  host.sessions_.push_back(std::move(state));
}

WebKitWebView* AutomationHost::on_create_web_view(WebKitAutomationSession*, gpointer data) noexcept {
  auto& session = *static_cast<Session*>(data);
  // The session's first browsing context is the application's own webview;
  // there is no second one to make.
  if (session.view_given) return nullptr;
  WebKitWebView* view = session.host->driven_view_();
  if (view != nullptr) session.view_given = true;
  return view;
}

}  // namespace kestrimo::shell::gtk
