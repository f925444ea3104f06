#include "shell/gtk/window_core.h"

#include <cmath>
#include <utility>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/handles.h"
#include "shell/gtk/window_frame.h"
#include "shell/gtk/window_style.h"

namespace kestrimo::shell::gtk {

struct WindowCore::Subscribers {
  std::map<int, std::function<void(const WindowEvent&)>> handlers;
  int next_id = 0;
};

Result<std::unique_ptr<WindowCore>> WindowCore::create(GtkApp& app, WindowOptions window,
                                                       WebviewOptions webview) {
  if (window.label.empty()) return fail("a window needs a label");
  if (webview.label.empty()) webview.label = window.label;
  if (app.registry().has_window(window.label)) {
    return fail("a window labelled " + window.label + " exists already");
  }
  if (app.registry().has_webview(webview.label)) {
    return fail("a webview labelled " + webview.label + " exists already");
  }
  auto core = std::make_unique<WindowCore>(Key{}, app, window);
  auto main = WebviewCore::create(app, *core, webview, true);
  if (!main) {
    core->shut_down();
    return fail(main.error());
  }
  core->main_webview_ = std::move(*main);
  GtkWidget* view = core->main_webview_->widget();
  gtk_widget_show(view);
  if (window.visible) {
    gtk_overlay_add_overlay(GTK_OVERLAY(core->overlay_), view);
    gtk_overlay_reorder_overlay(GTK_OVERLAY(core->overlay_), view, 0);  // below both layers
  } else {
    core->stage_main_webview();
  }

  auto webview_handle = std::make_shared<WebviewHandle>(webview.label, app.queue(), core->main_webview_->slot());
  core->main_webview_->set_handle(webview_handle);
  core->handle_ = std::make_shared<WindowHandle>(window.label, app.queue(), core->slot_, webview_handle);
  webview_handle->set_window(core->handle_);
  app.registry().add_window(window.label, core->handle_);
  app.registry().add_webview(webview.label, webview_handle);

  core->main_webview_->start();
  if (window.visible) (void)core->show();
  return core;
}

WindowCore::WindowCore(Key, GtkApp& app, const WindowOptions& options)
    : app_(app),
      label_(options.label),
      slot_(std::make_shared<WindowSlot>()),
      subscribers_(std::make_shared<Subscribers>()) {
  slot_->core = this;
  window_ = glib::GRef<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(app.application())));
  theme_ = options.theme;
  build_layout(options);
  apply_options(options);

  GtkWindow* window = window_.get();
  connections_.push_back(glib::connect_signal(window, "delete-event", on_delete, this));
  connections_.push_back(glib::connect_signal(window, "destroy", on_destroy, this));
  connections_.push_back(
      glib::SignalConnection(window, g_signal_connect_after(window, "realize", G_CALLBACK(on_realize), this)));
  // Before GTK's own handler, which ends the emission; GDK has taken the new
  // geometry by then.
  connections_.push_back(glib::connect_signal(window, "configure-event", on_configure, this));
  connections_.push_back(
      glib::SignalConnection(window, g_signal_connect_after(window, "map", G_CALLBACK(on_map), this)));
  connections_.push_back(glib::connect_signal(window, "window-state-event", on_window_state, this));
  connections_.push_back(glib::connect_signal(window, "notify::is-active", on_active, this));
  connections_.push_back(glib::connect_signal(window, "notify::scale-factor", on_scale_factor, this));
  connections_.push_back(glib::SignalConnection(
      window, g_signal_connect_after(window, "size-allocate", G_CALLBACK(on_size_allocate), this)));
}

WindowCore::~WindowCore() { shut_down(); }

void WindowCore::stage_main_webview() {
  staging_ = gtk_offscreen_window_new();
  int width = 0;
  int height = 0;
  gtk_window_get_default_size(window_.get(), &width, &height);
  if (width > 0 && height > 0) gtk_window_set_default_size(GTK_WINDOW(staging_), width, height);
  gtk_container_add(GTK_CONTAINER(staging_), main_webview_->widget());
  gtk_widget_show(staging_);
}

void WindowCore::unstage_main_webview() {
  if (staging_ == nullptr) return;
  GtkWidget* view = main_webview_ ? main_webview_->widget() : nullptr;
  if (view != nullptr && gtk_widget_get_parent(view) == staging_) {
    // Kept alive across the move; WebKit keeps its page and its frame.
    glib::GRef<GtkWidget> keep = glib::GRef<GtkWidget>::retain(view);
    gtk_container_remove(GTK_CONTAINER(staging_), view);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
    gtk_overlay_reorder_overlay(GTK_OVERLAY(overlay_), view, 0);  // below both layers
  }
  gtk_widget_destroy(std::exchange(staging_, nullptr));
}

void WindowCore::build_layout(const WindowOptions& options) {
  overlay_ = gtk_overlay_new();
  // The overlay lays its layers out over its main child, so there is one
  // even without a backdrop.
  if (options.backdrop == WindowBackdrop::Sidebar) {
    material_ = SidebarMaterial::create(theme_);
    gtk_container_add(GTK_CONTAINER(overlay_), material_->widget());
  } else {
    gtk_container_add(GTK_CONTAINER(overlay_), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  }
  // Input falls through the empty parts of the layer to the page; its
  // children (child webviews, the buttons) still receive their own.
  child_layer_ = gtk_fixed_new();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), child_layer_);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), child_layer_, TRUE);
  if (options.buttons) {
    // In the child layer, kept after every child webview (raise_above),
    // which is drawing order in a GtkFixed: a further overlay layer for the
    // buttons alone would be a surface of its own, standing over the child
    // webviews' repaints.
    buttons_ = std::make_unique<WindowButtonRow>(GTK_FIXED(child_layer_), *options.buttons, theme_,
                                                 [this](ButtonKind kind) { on_button_clicked(kind); });
  }
  gtk_container_add(GTK_CONTAINER(window_.get()), overlay_);
  // Everything inside is shown now; the window itself only by show().
  gtk_widget_show_all(overlay_);
}

void WindowCore::apply_options(const WindowOptions& options) {
  GtkWindow* window = window_.get();
  gtk_window_set_title(window, options.title.c_str());
  if (options.size.width > 0 && options.size.height > 0) {
    gtk_window_set_default_size(window, int(options.size.width), int(options.size.height));
  }
  min_size_ = options.min_size;
  max_size_ = options.max_size;
  // The minimum belongs to the visible window: as the content's size
  // request, GTK adds the shadow to the surface's minimum and takes it off
  // again in what it tells the window system, on X11 and Wayland alike.
  if (min_size_.width > 0 || min_size_.height > 0) {
    gtk_widget_set_size_request(overlay_, int(std::ceil(min_size_.width)), int(std::ceil(min_size_.height)));
  }
  update_max_size_hint();
  if (options.position) gtk_window_move(window, int(options.position->x), int(options.position->y));

  gtk_window_set_resizable(window, options.resizable);
  maximizable_ = options.maximizable;
  minimizable_ = options.minimizable;
  closable_ = options.closable;
  gtk_window_set_deletable(window, options.closable);
  if (!options.decorations) gtk_window_set_decorated(window, FALSE);
  apply_window_style(window, {.overlay_title_bar = options.decorations && options.overlay_title_bar,
                              .title_hidden = options.decorations && options.title_hidden,
                              .transparent = options.transparent});
  // The page owns the whole window; the menu lives in the application.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);

  if (options.fullscreen) gtk_window_fullscreen(window);
  if (options.maximized && options.resizable && options.maximizable) gtk_window_maximize(window);
  gtk_window_set_focus_on_map(window, options.focused);
  gtk_window_set_accept_focus(window, options.focusable);
  gtk_window_set_keep_above(window, options.always_on_top);
  gtk_window_set_keep_below(window, options.always_on_bottom);
  if (options.all_workspaces) gtk_window_stick(window);
  gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
}

// What GTK has no property for goes to the window manager once the window
// exists on the server.
void WindowCore::apply_native_settings() {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_.get()));
  if (gdk_window == nullptr) return;
  if (!maximizable_ || !minimizable_ || !closable_) {
    // The functions the window manager may offer, listed one by one: some
    // window managers read only such a list, not "all but these".
    int functions = GDK_FUNC_MOVE;
    if (gtk_window_get_resizable(window_.get())) functions |= GDK_FUNC_RESIZE;
    if (maximizable_) functions |= GDK_FUNC_MAXIMIZE;
    if (minimizable_) functions |= GDK_FUNC_MINIMIZE;
    if (closable_) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gdk_window, GdkWMFunction(functions));
  }
}

std::vector<WebviewCore*> WindowCore::webviews() const {
  std::vector<WebviewCore*> all;
  if (main_webview_) all.push_back(main_webview_.get());
  for (const auto& [label, child] : children_) all.push_back(child.get());
  return all;
}

Result<WebviewRef> WindowCore::add_child_webview(WebviewOptions options, Point position, Size size) {
  if (options.label.empty()) return fail("a webview needs a label");
  if (app_.registry().has_webview(options.label)) {
    return fail("a webview labelled " + options.label + " exists already");
  }
  const std::string label = options.label;
  auto created = WebviewCore::create(app_, *this, std::move(options), false);
  if (!created) return fail(created.error());
  WebviewCore& child = **created;
  gtk_fixed_put(child_layer(), child.widget(), 0, 0);
  if (auto placed = child.set_position(position); !placed) {
    child.shut_down();
    return fail(placed.error());
  }
  if (auto sized = child.set_size(size); !sized) {
    child.shut_down();
    return fail(sized.error());
  }
  gtk_widget_show(child.widget());
  if (buttons_) buttons_->raise();

  auto handle = std::make_shared<WebviewHandle>(label, app_.queue(), child.slot());
  handle->set_window(handle_);
  child.set_handle(handle);
  app_.registry().add_webview(label, handle);
  children_.emplace(label, std::move(*created));
  child.start();
  return WebviewRef(handle);
}

void WindowCore::close_webview(WebviewCore& webview) {
  webview.shut_down();
  if (&webview == main_webview_.get()) {
    app_.retire(std::move(main_webview_));
    return;
  }
  if (auto it = children_.find(webview.label()); it != children_.end()) {
    app_.retire(std::move(it->second));
    children_.erase(it);
  }
}

Subscription WindowCore::subscribe(std::function<void(const WindowEvent&)> handler) {
  const int id = subscribers_->next_id++;
  subscribers_->handlers.emplace(id, std::move(handler));
  return Subscription([weak = std::weak_ptr<Subscribers>(subscribers_), id] {
    if (auto subscribers = weak.lock()) subscribers->handlers.erase(id);
  });
}

void WindowCore::emit(WindowEvent::Kind kind) {
  if (subscribers_->handlers.empty()) return;
  const WindowEvent event{kind, state()};
  // A copy: a handler may unsubscribe, itself or another.
  std::vector<std::function<void(const WindowEvent&)>> handlers;
  for (const auto& [id, handler] : subscribers_->handlers) handlers.push_back(handler);
  for (const auto& handler : handlers) handler(event);
}

void WindowCore::update_max_size_hint() {
  if (!max_size_) return;
  // A geometry hint is taken for the whole surface and GTK takes the shadow
  // off before it tells the window system, so the shadow is added here.
  const Margins margins = shadow_margins(window_.get());
  max_size_margins_ = margins;
  GdkGeometry geometry{};
  geometry.max_width = int(std::ceil(max_size_->width + margins.left + margins.right));
  geometry.max_height = int(std::ceil(max_size_->height + margins.top + margins.bottom));
  gtk_window_set_geometry_hints(window_.get(), nullptr, &geometry, GDK_HINT_MAX_SIZE);
}

Status WindowCore::show_notice(Notice notice) {
  if (!notice_) notice_ = std::make_unique<NoticeBar>(GTK_OVERLAY(overlay_));
  notice_->show(std::move(notice));
  return ok();
}

Status WindowCore::hide_notice() {
  if (notice_) notice_->hide();
  return ok();
}

void WindowCore::on_button_clicked(ButtonKind kind) {
  // What the window manager's own buttons would do; a close becomes the
  // application's close handling.
  switch (kind) {
    case ButtonKind::Close:
      (void)request_close();
      break;
    case ButtonKind::Minimize:
      (void)minimize();
      break;
    case ButtonKind::Maximize:
      (void)toggle_maximize();
      break;
  }
}

// ---------------------------------------------------------------------------
// Signals

gboolean WindowCore::on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
  (void)static_cast<WindowCore*>(self)->request_close();
  return TRUE;  // the window goes when the application ends
}

void WindowCore::on_destroy(GtkWidget*, gpointer self) noexcept {
  // Only a destruction from outside gets here (shut_down disconnects first):
  // the window is gone, which for the user is a close.
  static_cast<WindowCore*>(self)->window_gone();
}

void WindowCore::on_realize(GtkWidget*, gpointer self) noexcept {
  static_cast<WindowCore*>(self)->apply_native_settings();
}

void WindowCore::on_map(GtkWidget*, gpointer self) noexcept {
  // GTK sets the theme variant from its global preference as the window
  // goes on screen; the window's own theme goes on top of it.
  auto& core = *static_cast<WindowCore*>(self);
  set_theme_variant(core.window_.get(), core.theme_ == Theme::Dark);
}

gboolean WindowCore::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) noexcept {
  auto& core = *static_cast<WindowCore*>(self);
  const Rect now = core.frame();
  const Rect before = std::exchange(core.last_frame_, now);
  if (now.width != before.width || now.height != before.height) core.emit(WindowEvent::Kind::Resized);
  if (now.x != before.x || now.y != before.y) core.emit(WindowEvent::Kind::Moved);
  return FALSE;
}

gboolean WindowCore::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept {
  constexpr int kWatched = GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_FULLSCREEN;
  if ((event->changed_mask & kWatched) != 0) static_cast<WindowCore*>(self)->emit(WindowEvent::Kind::StateChanged);
  return FALSE;
}

void WindowCore::on_active(GObject*, GParamSpec*, gpointer self) noexcept {
  static_cast<WindowCore*>(self)->emit(WindowEvent::Kind::FocusChanged);
}

void WindowCore::on_scale_factor(GObject*, GParamSpec*, gpointer self) noexcept {
  auto& core = *static_cast<WindowCore*>(self);
  // Snapped to the new device pixels.
  if (core.buttons_) core.buttons_->place_again();
  core.emit(WindowEvent::Kind::ScaleFactorChanged);
}

void WindowCore::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self) noexcept {
  // The shadow is known once the window is laid out, and changes with
  // maximising, tiling and full screen. The hint is set after the
  // allocation, which must not be changed while it runs.
  auto& core = *static_cast<WindowCore*>(self);
  if (!core.max_size_ || core.max_size_hint_update_ ||
      shadow_margins(core.window_.get()) == core.max_size_margins_) {
    return;
  }
  core.max_size_hint_update_ = glib::SourceId(g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto& window = *static_cast<WindowCore*>(data);
        window.max_size_hint_update_.forget();
        window.update_max_size_hint();
        return G_SOURCE_REMOVE;
      },
      self, nullptr));
}

// ---------------------------------------------------------------------------
// The end

void WindowCore::window_gone() {
  gone_ = true;
  shut_down();
  app_.request_exit();
}

void WindowCore::shut_down() {
  if (slot_->core == nullptr) return;
  emit(WindowEvent::Kind::WillClose);
  subscribers_->handlers.clear();
  for (auto& [label, child] : std::exchange(children_, {})) {
    child->shut_down();
    app_.retire(std::move(child));
  }
  if (main_webview_) {
    main_webview_->shut_down();
    app_.retire(std::move(main_webview_));
  }
  slot_->core = nullptr;
  slot_->closed = true;
  app_.registry().remove_window(label_);
  connections_.clear();
  max_size_hint_update_.remove();
  buttons_.reset();
  notice_.reset();
  material_.reset();
  if (staging_ != nullptr) gtk_widget_destroy(std::exchange(staging_, nullptr));
  if (!gone_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

}  // namespace kestrimo::shell::gtk
