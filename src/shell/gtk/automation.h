#pragma once
// Automation sessions on the application's web context: what lets
// WebKitWebDriver drive the application like a browser. Main thread only.
//
// Only built when the application allows automation (AppOptions). WebKit
// then accepts sessions from the driver (which started this process);
// each new session learns the application's name and, when it asks for a
// browsing context, gets the one webview created for automation, once.
// The application has no other windows to offer, so a session's request
// for a further window or tab is refused.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glib/glib_raii.h"

namespace kestrimo::shell::gtk {

class AutomationHost {
 public:
  // `driven_view` finds the webview created for automation, or null.
  AutomationHost(WebKitWebContext* context, std::string application_name,
                 std::function<WebKitWebView*()> driven_view);
  AutomationHost(const AutomationHost&) = delete;
  AutomationHost& operator=(const AutomationHost&) = delete;
  ~AutomationHost();

 private:
  struct Session;

  static void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) noexcept;
  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer session) noexcept;

  std::string application_name_;
  std::function<WebKitWebView*()> driven_view_;
  glib::SignalConnection started_;
  std::vector<std::unique_ptr<Session>> sessions_;
};

}  // namespace kestrimo::shell::gtk
