#include "chrome/gtk/gtk_chrome.h"

#include <string>
#include <utility>

namespace kestrimo::chrome::gtk {

GtkWindowChrome::GtkWindowChrome(shell::App& app, shell::WindowRef window,
                                 const shell::NativeWindowHandle& handle, WindowButtons buttons)
    : window_(std::move(window)),
      toplevel_(glib::GRef<GtkWindow>::retain(GTK_WINDOW(handle.toplevel))),
      top_layer_(glib::GRef<GtkWidget>::retain(GTK_WIDGET(handle.top_layer))),
      title_bar_(GTK_FIXED(handle.top_layer), buttons, [this](ButtonKind kind) { on_click(kind); }),
      notifier_(app, *window_, center_) {}

std::shared_ptr<View> GtkWindowChrome::button(ButtonKind kind) const {
  return title_bar_.button(kind);
}

double GtkWindowChrome::frame_height() const {
  // The layer spans the visible window; the toplevel would add the
  // invisible margins of client-side decorations.
  return gtk_widget_get_allocated_height(top_layer_.get());
}

double GtkWindowChrome::backing_scale_factor() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(toplevel_.get()));
}

bool GtkWindowChrome::is_fullscreen() const { return window_->is_fullscreen().value_or(false); }

bool GtkWindowChrome::is_resizable() const {
  return gtk_window_get_resizable(toplevel_.get()) != FALSE;
}

void GtkWindowChrome::set_appearance(chrome::Appearance appearance) {
  // The window's theme carries the sidebar material (and GTK's own
  // widgets) with it; the buttons follow in the same turn of the loop, so
  // the next frame shows both changed. Nothing in either animates.
  (void)window_->set_theme(appearance == chrome::Appearance::Dark ? shell::Theme::Dark
                                                                  : shell::Theme::Light);
  title_bar_.set_appearance(appearance);
}

Subscription GtkWindowChrome::observe(Notification notification, std::function<void()> observer) {
  return center_.observe(notification, std::move(observer));
}

void GtkWindowChrome::on_click(ButtonKind kind) {
  // The shell carries the action out: a close becomes the application's
  // close handling, as the window manager's close button would.
  const shell::WindowRef window = window_;
  switch (kind) {
    case ButtonKind::Close:
      (void)window->request_close();
      break;
    case ButtonKind::Minimize:
      (void)window->minimize();
      break;
    case ButtonKind::Maximize:
      (void)window->toggle_maximize();
      break;
  }
}

Result<std::shared_ptr<Window>> GtkChromeProvider::window_for(const shell::AppHandle& app,
                                                              const shell::WindowRef& window,
                                                              WindowButtons buttons) {
  if (!window || window->is_closed()) return fail(std::string(shell::kClosedWindow));
  const shell::NativeWindowHandle handle = window->native_handle();
  if (handle.kind != shell::NativeWindowHandle::Kind::Gtk || handle.toplevel == nullptr ||
      handle.top_layer == nullptr) {
    return fail("the window has no GTK chrome");
  }
  auto* toplevel = GTK_WINDOW(handle.toplevel);
  if (auto found = entries_.find(toplevel); found != entries_.end()) {
    return std::shared_ptr<Window>(found->second.chrome);
  }
  auto chrome = std::make_shared<GtkWindowChrome>(*app, window, handle, buttons);
  // The chrome goes with the window; whoever still holds it weakly sees it
  // gone from then on.
  auto destroyed = glib::connect_signal(
      toplevel, "destroy",
      +[](GtkWidget* widget, GtkChromeProvider* self) noexcept {
        self->entries_.erase(GTK_WINDOW(widget));
      },
      this);
  entries_.emplace(toplevel, Entry{chrome, std::move(destroyed)});
  return std::shared_ptr<Window>(chrome);
}

}  // namespace kestrimo::chrome::gtk
