#pragma once
// A GtkApplicationWindow behind the shell's Window interface, with its one
// webview (same label).
//
// Layout, bottom to top, in a GtkOverlay that fills the window:
//   1. the base slot, which receives the sidebar material;
//   2. the WebKitWebView, transparent, filling the window;
//   3. a GtkFixed layer, transparent to input except where it has children,
//      kept for the window buttons and child webviews, placed in points.
//
// Main thread only. The window holds a reference on its GtkWindow; closing
// requests (the window manager's close, Alt+F4) are handed to the
// application, which decides what closing means, and never destroy the
// window by themselves. The GTK window is destroyed with this object. If it
// is destroyed from outside first (its X window destroyed by another
// client), that too is handed over as a close request, and every operation
// fails from then on.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "chrome/gtk/sidebar_material.h"
#include "config/app_config.h"
#include "shell/gtk/glib_raii.h"
#include "shell/gtk/gtk_webview.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(GtkApplication* application, const config::WindowDefinition& definition,
                 WebviewOptions webview_options, PageLoadHandler on_page_load,
                 std::function<void()> on_close_request);
  GtkShellWindow(const GtkShellWindow&) = delete;
  GtkShellWindow& operator=(const GtkShellWindow&) = delete;
  ~GtkShellWindow() override;

  const std::string& label() const override { return label_; }
  Status show() override;
  Status unminimize() override;
  Status focus() override;
  Result<bool> is_fullscreen() const override;
  Result<bool> is_resizable() const override;
  Status add_sidebar_material() override;

  GtkWebview& webview() { return *webview_; }
  bool destroyed() const { return destroyed_; }
  GtkWindow* native() const { return window_.get(); }
  // The top layer for window buttons and child webviews.
  GtkFixed* top_layer() const { return GTK_FIXED(top_layer_); }
  // Null until add_sidebar_material has run.
  chrome::gtk::SidebarMaterial* sidebar_material() const { return material_.get(); }

 private:
  Status check_alive() const;
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self) noexcept;
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer self) noexcept;
  static void on_destroy(GtkWidget* widget, gpointer self) noexcept;

  std::string label_;
  std::function<void()> on_close_request_;
  GRef<GtkWindow> window_;
  GtkWidget* base_slot_ = nullptr;  // owned by the window's widget tree
  GtkWidget* top_layer_ = nullptr;  // likewise
  std::unique_ptr<GtkWebview> webview_;
  std::unique_ptr<chrome::gtk::SidebarMaterial> material_;
  bool fullscreen_ = false;
  bool destroyed_ = false;
  SignalConnection delete_;
  SignalConnection state_;
  SignalConnection destroy_;
};

}  // namespace kestrimo::shell::gtk
