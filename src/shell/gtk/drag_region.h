#pragma once
// The window shell's drag-region attribute on WebKitGTK: the page script
// (drag_region.js, embedded at build time) finds presses on elements marked
// data-kestrimo-drag-region and posts "drag" or "toggle-maximize"; this side
// answers with a window-manager move of the press in progress or a maximize
// toggle of the window the view lives in.
//
// Both act only while the view's committed page is one the grants give the
// shell's start-dragging permission in that window (the product page and
// the embedded pages, in the window `main`). Main thread only.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/gtk/glib_raii.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

// Starts a window-manager move of `window` from the primary-button press in
// progress, with the pointer's reference point at (root_x, root_y), the
// press's position in root coordinates (the window keeps the offset it had
// from the pointer there). Fails when no primary button is held (the press
// ended before the request arrived).
Status begin_window_move(GtkWindow* window, int root_x, int root_y);

// Maximizes `window`, or restores it when it is maximized. Fails for a
// window that cannot be resized.
Status toggle_maximize(GtkWindow* window);

class DragRegions {
 public:
  // Adds the script to `manager` and registers its message handler there.
  // `manager` must serve `view` alone (each webview has its own), so every
  // message on it comes from `view`; `shell_window` is the window the view
  // belongs to, whose label the grants are bound to. Both outlive this.
  DragRegions(WebKitUserContentManager* manager, WebKitWebView* view, Window& shell_window);
  DragRegions(const DragRegions&) = delete;
  DragRegions& operator=(const DragRegions&) = delete;
  ~DragRegions();

 private:
  static void on_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                         gpointer self) noexcept;
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static gboolean on_press(GtkWidget* widget, GdkEventButton* event, gpointer self) noexcept;
  bool page_may_drag() const;

  GRef<WebKitUserContentManager> manager_;
  WebKitWebView* view_;  // not owned
  Window& shell_window_;
  std::string committed_uri_;  // the document the view shows; empty before the first
  // Root position of the last primary press on the view, seen before WebKit.
  int press_root_x_ = 0;
  int press_root_y_ = 0;
  SignalConnection message_;
  SignalConnection load_changed_;
  SignalConnection press_;
};

}  // namespace kestrimo::shell::gtk
