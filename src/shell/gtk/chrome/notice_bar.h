#pragma once
// A window's notice on GTK: a GtkInfoBar laid over the bottom of the window's
// content, above the page and any child webview, clear of the window buttons
// at the top. Its message is a GtkLabel set with gtk_label_set_text (never
// markup, never mnemonics); its actions are GtkButtons made with
// gtk_button_new_with_label, so a screen reader meets push buttons named by
// their labels and the keyboard reaches them with Tab and activates them with
// Enter or Space. The bar itself is GTK's info bar to assistive technologies
// (role "info bar", named by its kind). Showing a notice moves the keyboard
// focus to its first button.
//
// Main thread only. The bar leaves its overlay when it goes.

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "glib/glib_raii.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class NoticeBar {
 public:
  explicit NoticeBar(GtkOverlay* overlay);
  NoticeBar(const NoticeBar&) = delete;
  NoticeBar& operator=(const NoticeBar&) = delete;
  ~NoticeBar();

  // Replaces whatever was shown.
  void show(Notice notice);
  void hide();
  bool shown() const;

  // For this shell's tests.
  GtkWidget* widget() const { return bar_.get(); }
  GtkLabel* message() const { return GTK_LABEL(message_); }
  const std::vector<GtkWidget*>& buttons() const { return buttons_; }

 private:
  static void on_response(GtkInfoBar*, gint response, gpointer self) noexcept;
  void clear_buttons();

  glib::GRef<GtkOverlay> overlay_;
  glib::GRef<GtkWidget> bar_;
  GtkWidget* message_ = nullptr;  // owned by the bar
  std::vector<GtkWidget*> buttons_;  // owned by the bar
  Notice notice_;
  glib::SignalConnection response_;
};

}  // namespace kestrimo::shell::gtk
