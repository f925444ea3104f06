/*
 * Builds a GTK application window from a window definition, stacks the window's layers in an
 * overlay and answers the shell's Window calls for it. The constructor sets size, size hints and
 * decorations, then creates the base slot, the webview and the top layer in that order, and
 * connects its signals last. Three signal handlers feed state back: a delete request goes to the
 * close callback, a state event updates the fullscreen flag, and an outside destroy marks the
 * object dead. Each operation defined here checks that flag first and fails with one message once
 * the window is gone.
 */
#include "shell/gtk/gtk_window.h"

#include <string>
#include <utility>

#include "shell/gtk/focus_time.h"
#include "shell/gtk/window_style.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kWindowGone = "the window has been closed";

}  // namespace

GtkShellWindow::GtkShellWindow(GtkApplication* application,
                               const config::WindowDefinition& definition,
                               WebviewOptions webview_options, PageLoadHandler on_page_load,
                               std::function<void()> on_close_request)
    : label_(definition.label), on_close_request_(std::move(on_close_request)) {
  window_ = GRef<GtkWindow>::retain(GTK_WINDOW(gtk_application_window_new(application)));
  GtkWindow* window = window_.get();
  // gtk_window_set_title takes a NUL-terminated string, so the title is copied into one first.
  const std::string title(definition.title);
  gtk_window_set_title(window, title.c_str());
  gtk_window_set_default_size(window, definition.size.width, definition.size.height);
  // Value-initialised so every unused field is zero; with only GDK_HINT_MIN_SIZE passed, GDK reads
  // just min_width and min_height.
  GdkGeometry geometry{};
  geometry.min_width = definition.min_size.width;
  geometry.min_height = definition.min_size.height;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, definition.resizable);
  gtk_window_set_deletable(window, definition.closable);
  // With `focused` false the window does not take keyboard focus when it is first mapped.
  gtk_window_set_focus_on_map(window, definition.focused);
  if (definition.decorations) {
    apply_window_style(window);
  } else {
    gtk_window_set_decorated(window, FALSE);
  }

  // The base slot is the overlay's main child and sets its size; overlays are stacked in the order
  // they are added, so the webview lands above the slot and the top layer above the webview.
  GtkWidget* overlay = gtk_overlay_new();
  base_slot_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(overlay), base_slot_);

  // The webview is told that this object is its window, so it must be built after `label_` and
  // before the top layer is added.
  webview_ = std::make_unique<GtkWebview>(std::move(webview_options), *this, std::move(on_page_load));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), webview_->widget());

  top_layer_ = gtk_fixed_new();
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), top_layer_);
  // Input falls through the empty layer to the page; its children (the
  // window buttons) still receive their own.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), top_layer_, TRUE);

  gtk_container_add(GTK_CONTAINER(window), overlay);
  // Everything inside is shown now; the window itself only by show().
  gtk_widget_show_all(overlay);

  // The handlers are connected only once the widget tree is complete, so no callback sees a
  // half-built window.
  delete_ = connect_signal(window, "delete-event", on_delete, this);
  state_ = connect_signal(window, "window-state-event", on_state, this);
  destroy_ = connect_signal(window, "destroy", on_destroy, this);
}

// Disconnecting first keeps on_destroy from firing for this object's own destroy, and the
// `destroyed_` check keeps a window already destroyed from outside from being destroyed a second
// time.
GtkShellWindow::~GtkShellWindow() {
  delete_.disconnect();
  state_.disconnect();
  destroy_.disconnect();
  if (!destroyed_) gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

// TRUE stops GTK's default handler, which would otherwise destroy the window on every close click.
gboolean GtkShellWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
  auto& window = *static_cast<GtkShellWindow*>(self);
  if (window.on_close_request_) window.on_close_request_();
  return TRUE;  // the application destroys the window when it ends
}

// `new_window_state` carries the whole state after the change, so the flag is recomputed on every
// event rather than toggled; FALSE lets other handlers see the event too.
gboolean GtkShellWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept {
  auto& window = *static_cast<GtkShellWindow*>(self);
  window.fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  return FALSE;
}

void GtkShellWindow::on_destroy(GtkWidget*, gpointer self) noexcept {
  // Only a destruction from outside gets here (this object disconnects
  // before destroying the window itself): the X window was destroyed under
  // us, for instance. The window is gone, which for the user is a close.
  auto& window = *static_cast<GtkShellWindow*>(self);
  window.destroyed_ = true;
  if (window.on_close_request_) window.on_close_request_();
}

Status GtkShellWindow::check_alive() const {
  if (destroyed_) return fail(kWindowGone);
  return ok();
}

Status GtkShellWindow::show() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_window_present(window_.get());
  return ok();
}

Status GtkShellWindow::unminimize() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_window_deiconify(window_.get());
  return ok();
}

Status GtkShellWindow::focus() {
  if (auto alive = check_alive(); !alive) return alive;
  gtk_window_present_with_time(window_.get(), focus_time(window_.get()));
  return ok();
}

Result<bool> GtkShellWindow::is_fullscreen() const {
  // The Status error is rewrapped so that it fits the Result<bool> return type.
  if (auto alive = check_alive(); !alive) return fail(alive.error());
  return fullscreen_;
}

Result<bool> GtkShellWindow::is_resizable() const {
  if (auto alive = check_alive(); !alive) return fail(alive.error());
  // Asked of GTK each time rather than cached, so it reflects the current setting.
  return gtk_window_get_resizable(window_.get()) != FALSE;
}

// Idempotent: a second call returns success without creating a second material.
Status GtkShellWindow::add_sidebar_material() {
  if (auto alive = check_alive(); !alive) return alive;
  if (material_) return ok();
  material_ = chrome::gtk::SidebarMaterial::create();
  // Packed to expand and fill, so the material covers the whole base slot beneath the transparent
  // webview.
  gtk_box_pack_start(GTK_BOX(base_slot_), material_->widget(), TRUE, TRUE, 0);
  // Needed because the earlier gtk_widget_show_all ran before this widget existed.
  gtk_widget_show(material_->widget());
  return ok();
}

}  // namespace kestrimo::shell::gtk
