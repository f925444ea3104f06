#include "lib/commands.h"

#include <utility>

#include "browser/manager.h"
#include "browser/request.h"
#include "desktop_chrome/edge_resize.h"
#include "desktop_chrome/sidebar_appearance.h"
#include "desktop_chrome/traffic_light_sync.h"
#include "external_url/open_external.h"
#include "lib/command_arguments.h"

namespace kestrimo::lib {
namespace {

// Runs the operation behind one decoded synchronous call and answers it
// (the URL opener answers later, from the main loop).
class SyncCall {
 public:
  SyncCall(const shell::AppHandle& app, shell::Invocation& invocation) : app_(app), invocation_(invocation) {}

  void operator()(const BeginResizeArguments& arguments) const {
    answer().settle(desktop_chrome::desktop_begin_resize(app_, invocation_.webview, arguments.edge));
  }

  void operator()(const SidebarAppearanceArguments& arguments) const {
    answer().settle(
        desktop_chrome::desktop_set_sidebar_appearance(app_, invocation_.webview, arguments.dark));
  }

  void operator()(const TrafficLightArguments& arguments) const {
    answer().settle(desktop_chrome::desktop_sync_traffic_lights(
        app_, invocation_.webview, arguments.x, arguments.y, arguments.spacing));
  }

  void operator()(const OpenExternalArguments& arguments) const {
    external_url::open_external(*app_, *invocation_.webview, arguments.url,
                                [answer = invocation_.answer](Status opened) { answer.settle(opened); });
  }

  // A drag region's press starts a window move; its double press maximizes
  // or restores the window, as a title bar does.
  void operator()(const StartDraggingArguments& arguments) const {
    shell::Window& window = *invocation_.window;
    answer().settle(arguments.toggle_maximize ? window.toggle_maximize() : window.start_dragging());
  }

  void operator()(const SetZoomArguments& arguments) const {
    shell::WebviewRef main = app_->webview("main");
    if (!main) return answer().reject(std::string(shell::kClosedWebview));
    answer().settle(main->set_zoom(arguments.factor));
  }

 private:
  const shell::Answer& answer() const { return invocation_.answer; }

  const shell::AppHandle& app_;
  shell::Invocation& invocation_;
};

// The browser command runs on a worker of the task pool: it decodes
// `request` there and reaches the window only through the shell's handles.
void dispatch_browser(const shell::AppHandle& app, shell::Invocation& invocation) {
  // A copy of the answer stays here, so a task the pool refuses is answered
  // with the pool's own text rather than as dropped.
  const shell::Answer answer = invocation.answer;
  auto spawned = app->spawn_task([app, invocation = std::move(invocation)] {
    browser::desktop_browser(app, invocation.webview, invocation.arguments_json, invocation.answer);
  });
  if (!spawned) answer.reject(spawned.error());
}

}  // namespace

bool is_table_command(std::string_view command) {
  return command == browser::kCommand || (command.starts_with("desktop_") && is_synchronous_command(command));
}

bool dispatch(const shell::AppHandle& app, shell::Invocation& invocation) {
  const bool asynchronous = invocation.command == browser::kCommand;
  if (!asynchronous && !is_synchronous_command(invocation.command)) return false;
  if (!invocation.webview || !invocation.window) {
    invocation.answer.reject(std::string(shell::kClosedWebview));
    return true;
  }
  if (asynchronous) {
    dispatch_browser(app, invocation);
    return true;
  }
  auto arguments = decode_arguments(invocation.command, invocation.arguments_json);
  if (!arguments) {
    invocation.answer.reject(arguments.error());
    return true;
  }
  std::visit(SyncCall(app, invocation), *arguments);
  return true;
}

}  // namespace kestrimo::lib
