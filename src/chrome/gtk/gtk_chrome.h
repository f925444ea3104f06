#pragma once
// The native window chrome of a shell window on GTK: the title bar with the
// window's own buttons in the layer above its webviews, the notifications
// made from the shell's window events, and the appearance of the sidebar
// material and the buttons. Clicking a button asks the shell to close,
// minimise or maximise (restore) the window.

#include <gtk/gtk.h>

#include <map>
#include <memory>

#include "chrome/chrome.h"
#include "glib/glib_raii.h"
#include "chrome/gtk/title_bar.h"
#include "chrome/notification_center.h"

namespace kestrimo::chrome::gtk {

class GtkWindowChrome final : public Window {
 public:
  // `handle` is the window's native handle (Kind::Gtk).
  GtkWindowChrome(shell::App& app, shell::WindowRef window, const shell::NativeWindowHandle& handle,
                  WindowButtons buttons);
  GtkWindowChrome(const GtkWindowChrome&) = delete;
  GtkWindowChrome& operator=(const GtkWindowChrome&) = delete;

  std::shared_ptr<View> button(ButtonKind kind) const override;
  double frame_height() const override;
  double backing_scale_factor() const override;
  bool is_fullscreen() const override;
  bool is_resizable() const override;
  chrome::Appearance appearance() const override { return title_bar_.appearance(); }
  void set_appearance(chrome::Appearance appearance) override;
  Subscription observe(Notification notification, std::function<void()> observer) override;

  const TitleBar& title_bar() const { return title_bar_; }

 private:
  void on_click(ButtonKind kind);

  shell::WindowRef window_;
  glib::GRef<GtkWindow> toplevel_;
  glib::GRef<GtkWidget> top_layer_;
  TitleBar title_bar_;
  NotificationCenter center_;
  WindowNotifier notifier_;
};

// Gives each GTK shell window its chrome, which lives until the window's
// toplevel is destroyed.
class GtkChromeProvider final : public Provider {
 public:
  Result<std::shared_ptr<Window>> window_for(const shell::AppHandle& app,
                                             const shell::WindowRef& window,
                                             WindowButtons buttons = {}) override;

 private:
  struct Entry {
    std::shared_ptr<GtkWindowChrome> chrome;
    glib::SignalConnection destroyed;
  };
  std::map<GtkWindow*, Entry> entries_;
};

}  // namespace kestrimo::chrome::gtk
