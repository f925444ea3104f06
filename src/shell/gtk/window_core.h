#pragma once
// The main-thread object behind a window handle: a GtkApplicationWindow with
// its main webview and child webviews.
//
// Layout, bottom to top, in a GtkOverlay that fills the visible window:
//   1. the backdrop: the sidebar material, or nothing;
//   2. the main WebKitWebView, filling the window;
//   3. the child layer, a GtkFixed for child webviews placed in points and
//      the window's own buttons, drawn after every child webview;
//   4. the notice bar, once there has been a notice, at the bottom.
// Input falls through the layer where it has no children. The overlay
// spans the visible window: its size request carries the minimum size, so
// GTK adds the client-side shadow around it in the hints it sends.
//
// Main thread only. Owned by the GtkApp. Closing requests (the window
// manager's close, `request_close`) become the application's exit request;
// they never destroy the window. The window goes with `shut_down` (at the
// end of the application), or when something outside destroys it, which for
// the user is a close too.

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/gtk/chrome/notice_bar.h"
#include "shell/gtk/chrome/sidebar_material.h"
#include "shell/gtk/chrome/window_buttons.h"
#include "shell/gtk/window_frame.h"
#include "shell/gtk/registry.h"
#include "shell/gtk/webview_core.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class WindowCore;
using WindowSlot = CoreSlot<WindowCore>;

class WindowCore {
 public:
  static Result<std::unique_ptr<WindowCore>> create(GtkApp& app, WindowOptions window,
                                                    WebviewOptions webview);
  WindowCore(const WindowCore&) = delete;
  WindowCore& operator=(const WindowCore&) = delete;
  ~WindowCore();

  const std::string& label() const { return label_; }
  GtkWindow* native() const { return window_.get(); }
  GtkFixed* child_layer() const { return GTK_FIXED(child_layer_); }
  // The widget that spans the visible window (no client-side shadow).
  GtkWidget* content() const { return overlay_; }
  // The window's own buttons, or nullptr.
  const WindowButtonRow* buttons() const { return buttons_.get(); }
  const std::shared_ptr<WindowSlot>& slot() const { return slot_; }
  const WindowRef& handle() const { return handle_; }
  WebviewCore* main_webview() const { return main_webview_.get(); }
  // Every open webview of the window, the main one first.
  std::vector<WebviewCore*> webviews() const;

  Result<WebviewRef> add_child_webview(WebviewOptions options, Point position, Size size);
  // Takes `webview` out of the window and ends it.
  void close_webview(WebviewCore& webview);

  Status show();
  Status hide();
  Status focus();
  Status minimize();
  Status unminimize();
  Status maximize();
  Status unmaximize();
  Status toggle_maximize();
  Status set_fullscreen(bool fullscreen);
  WindowState state() const;
  bool is_resizable() const;
  Status set_theme(Theme theme);
  Theme theme() const { return theme_; }
  Status set_button_geometry(ButtonGeometry geometry);
  Status request_close();
  Status show_notice(Notice notice);
  Status hide_notice();
  // The notice bar, once a notice has been shown; nullptr before.
  const NoticeBar* notice_bar() const { return notice_.get(); }

  PixelSize inner_size() const;
  double scale_factor() const;
  Rect frame() const;
  Status set_frame(Rect frame);
  Size min_size() const { return min_size_; }
  std::optional<Size> max_size() const { return max_size_; }

  Status start_dragging();
  Status begin_resize_drag(WindowEdge edge);
  // A primary-button press seen on one of the window's webviews, in root
  // coordinates, and its time: where and when a window move or resize
  // handed to the window system starts.
  void note_primary_press(double root_x, double root_y, guint32 time);

  Subscription subscribe(std::function<void(const WindowEvent&)> handler);

  // The window goes: WillClose, every webview ends, the slot is cleared and
  // the GTK window destroyed.
  void shut_down();
  // A window created hidden keeps its main webview in an off-screen window
  // until it is first shown: WebKit draws only views that are mapped, and
  // there the page is drawn (and can be known to be) before the window
  // appears. show() moves it into the window.
  void stage_main_webview();
  void unstage_main_webview();

 private:
  struct Subscribers;

  struct Key {};

 public:
  WindowCore(Key, GtkApp& app, const WindowOptions& options);

 private:
  void build_layout(const WindowOptions& options);
  void apply_options(const WindowOptions& options);
  // The maximum size as GTK wants it: for the whole surface, shadow included.
  void update_max_size_hint();
  void on_button_clicked(ButtonKind kind);
  Status check_maximizable() const;
  // Success while the primary button is held after a press on the window.
  Status check_primary_press() const;
  void emit(WindowEvent::Kind kind);
  void window_gone();
  void apply_native_settings();

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept;
  static void on_destroy(GtkWidget*, gpointer self) noexcept;
  static void on_realize(GtkWidget*, gpointer self) noexcept;
  static void on_map(GtkWidget*, gpointer self) noexcept;
  static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) noexcept;
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept;
  static void on_active(GObject*, GParamSpec*, gpointer self) noexcept;
  static void on_scale_factor(GObject*, GParamSpec*, gpointer self) noexcept;
  static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self) noexcept;

  GtkApp& app_;
  const std::string label_;
  std::shared_ptr<WindowSlot> slot_;
  WindowRef handle_;
  glib::GRef<GtkWindow> window_;
  GtkWidget* staging_ = nullptr;  // the off-screen window, until first shown
  GtkWidget* overlay_ = nullptr;     // owned by the window's widget tree
  GtkWidget* child_layer_ = nullptr;   // likewise
  std::unique_ptr<WebviewCore> main_webview_;
  std::map<std::string, std::unique_ptr<WebviewCore>, std::less<>> children_;
  std::unique_ptr<SidebarMaterial> material_;
  std::unique_ptr<WindowButtonRow> buttons_;
  // Made with the first notice, so it is the topmost layer.
  std::unique_ptr<NoticeBar> notice_;
  std::shared_ptr<Subscribers> subscribers_;

  Size min_size_;
  std::optional<Size> max_size_;
  bool maximizable_ = true;
  bool minimizable_ = true;
  bool closable_ = true;
  Theme theme_ = Theme::Light;

  Rect last_frame_;
  WindowState last_state_;
  struct Press {
    Point root;
    guint32 time = 0;
  };
  std::optional<Press> last_press_;
  Margins max_size_margins_;
  glib::SourceId max_size_hint_update_;
  bool gone_ = false;
  std::vector<glib::SignalConnection> connections_;

};

}  // namespace kestrimo::shell::gtk
