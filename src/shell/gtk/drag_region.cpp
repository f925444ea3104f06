#include "shell/gtk/drag_region.h"

#include <string>
#include <string_view>

#include "config/app_config.h"
#include "core/url/url.h"
#include "embedded/shell_scripts.h"
#include "shell/gtk/focus_time.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kHandlerName = "kestrimoDrag";
constexpr const char* kScriptWorld = "kestrimo-shell";

GtkWindow* toplevel_of(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

}  // namespace

Status begin_window_move(GtkWindow* window, int root_x, int root_y) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr || !gtk_widget_get_visible(widget)) return fail("the window is not shown");
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (pointer == nullptr) return fail("no pointer device");
  GdkModifierType buttons{};
  gdk_device_get_state(pointer, gdk_window, nullptr, &buttons);
  // Moving without a held button would leave the window glued to the
  // pointer until the next click.
  if ((buttons & GDK_BUTTON1_MASK) == 0) return fail("no primary-button press in progress");
  gtk_window_begin_move_drag(window, 1, root_x, root_y, focus_time(window));
  return ok();
}

Status toggle_maximize(GtkWindow* window) {
  if (!gtk_window_get_resizable(window)) return fail("the window cannot be resized");
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
  return ok();
}

DragRegions::DragRegions(WebKitUserContentManager* manager, WebKitWebView* view, Window& shell_window)
    : manager_(GRef<WebKitUserContentManager>::retain(manager)), view_(view), shell_window_(shell_window) {
  const std::string source(shell_scripts::drag_region_js);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kScriptWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);

  // Trust: the handler lives in the shell's own script world, where only
  // drag_region.js runs. The page's scripts run in the main world, which has
  // no such handler, so they cannot post to it; they share the DOM with the
  // script but not its globals. The script acts only on trusted (real user)
  // presses. Even so a message is honoured only while the view shows a page
  // that the grants allow to start dragging its window (the product page,
  // the embedded pages), so a foreign page with the attribute moves nothing;
  // and a move needs the primary button actually held on the X server.
  // Connected before registering, as WebKit advises, so no message is lost.
  message_ = connect_signal(manager, ("script-message-received::" + std::string(kHandlerName)).c_str(),
                            on_message, this);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                       kScriptWorld);
  load_changed_ = connect_signal(view, "load-changed", on_load_changed, this);
  // The page asks only once the pointer has travelled a little; the move
  // starts from where the press was, so the window follows the whole way.
  press_ = connect_signal(view, "button-press-event", on_press, this);
}

DragRegions::~DragRegions() {
  message_.disconnect();
  load_changed_.disconnect();
  press_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_.get(), kHandlerName,
                                                                         kScriptWorld);
}

void DragRegions::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  // The URI a load commits is the document the presses come from; the view's
  // URI alone changes as soon as a navigation starts, before its page shows.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  static_cast<DragRegions*>(self)->committed_uri_ = uri != nullptr ? uri : "";
}

gboolean DragRegions::on_press(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
  if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
    auto& regions = *static_cast<DragRegions*>(self);
    regions.press_root_x_ = static_cast<int>(event->x_root);
    regions.press_root_y_ = static_cast<int>(event->y_root);
  }
  return FALSE;  // the press goes on to WebKit
}

bool DragRegions::page_may_drag() const {
  auto page = url::parse(committed_uri_);
  return page && config::is_permitted(config::app_config(), shell_window_.label(), *page,
                                      config::kStartDraggingPermission);
}

void DragRegions::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                             gpointer self) noexcept {
  auto& regions = *static_cast<DragRegions*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);  // owned by `result`
  if (value == nullptr || !jsc_value_is_string(value) || !regions.page_may_drag()) return;
  GtkWindow* window = toplevel_of(regions.view_);
  if (window == nullptr) return;
  const GCharPtr text(jsc_value_to_string(value));
  const std::string_view request(text.get());
  // Refusals are silent: a press that ended first, or a window that cannot
  // be maximized, is simply not a gesture.
  if (request == "drag") {
    (void)begin_window_move(window, regions.press_root_x_, regions.press_root_y_);
  } else if (request == "toggle-maximize") {
    (void)toggle_maximize(window);
  }
}

}  // namespace kestrimo::shell::gtk
