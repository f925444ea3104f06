/*
 * Shows one notice at a time in a GtkInfoBar laid on an overlay. The constructor builds the bar
 * and its wrapping label once. show() swaps the message type, text and action buttons, and hide()
 * clears them. Each button's response id is its action's index, which on_response maps back to the
 * stored notice's action id before calling the notice's handler.
 */
#include "shell/gtk/chrome/notice_bar.h"

#include <utility>

namespace kestrimo::shell::gtk {

namespace {

// Off the window's edges; the page stays visible around it.
constexpr int kMargin = 16;

// Error maps to GTK's error type; Info, and any other value, falls through to the info type.
GtkMessageType message_type(NoticeKind kind) {
  switch (kind) {
    case NoticeKind::Error:
      return GTK_MESSAGE_ERROR;
    case NoticeKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

NoticeBar::NoticeBar(GtkOverlay* overlay)
    : overlay_(glib::GRef<GtkOverlay>::retain(overlay)),
      bar_(glib::GRef<GtkWidget>::retain(gtk_info_bar_new())) {
  GtkWidget* bar = bar_.get();
  gtk_widget_set_name(bar, "kestrimo-notice");
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);
  gtk_widget_set_margin_start(bar, kMargin);
  gtk_widget_set_margin_end(bar, kMargin);
  gtk_widget_set_margin_bottom(bar, kMargin);
  // A show_all on the window or overlay cannot reveal the bar; it appears only through show().
  gtk_widget_set_no_show_all(bar, TRUE);

  message_ = gtk_label_new(nullptr);
  gtk_label_set_use_markup(GTK_LABEL(message_), FALSE);
  gtk_label_set_use_underline(GTK_LABEL(message_), FALSE);
  gtk_label_set_line_wrap(GTK_LABEL(message_), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(message_), PANGO_WRAP_WORD_CHAR);
  gtk_label_set_xalign(GTK_LABEL(message_), 0);
  gtk_widget_set_hexpand(message_, TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), message_);
  gtk_widget_show(message_);

  response_ = glib::connect_signal(bar, "response", on_response, this);
  gtk_overlay_add_overlay(overlay, bar);
}

NoticeBar::~NoticeBar() {
  response_ = {};
  GtkWidget* bar = bar_.get();
  // The bar is removed only while this overlay is still its parent.
  if (gtk_widget_get_parent(bar) == GTK_WIDGET(overlay_.get())) {
    gtk_container_remove(GTK_CONTAINER(overlay_.get()), bar);
  }
}

void NoticeBar::clear_buttons() {
  // std::exchange empties buttons_ before any widget is destroyed, so the member never lists a
  // destroyed button.
  for (GtkWidget* button : std::exchange(buttons_, {})) gtk_widget_destroy(button);
}

void NoticeBar::show(Notice notice) {
  GtkWidget* bar = bar_.get();
  clear_buttons();
  notice_ = std::move(notice);
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), message_type(notice_.kind));
  gtk_label_set_text(GTK_LABEL(message_), notice_.message.c_str());
  for (std::size_t i = 0; i < notice_.actions.size(); ++i) {
    // With a label, not a mnemonic: the text is shown as given.
    GtkWidget* button = gtk_button_new_with_label(notice_.actions[i].label.c_str());
    gtk_widget_set_can_focus(button, TRUE);
    // The response id is the action's position, so the second action answers with 1 and
    // on_response reads notice_.actions[1].
    gtk_info_bar_add_action_widget(GTK_INFO_BAR(bar), button, static_cast<gint>(i));
    gtk_widget_show(button);
    buttons_.push_back(button);
  }
  gtk_widget_show(bar);
  // A notice without actions leaves the keyboard focus where it was.
  if (!buttons_.empty()) gtk_widget_grab_focus(buttons_.front());
}

void NoticeBar::hide() {
  gtk_widget_hide(bar_.get());
  clear_buttons();
  // With no actions stored, a late response fails the range check in on_response and is ignored.
  notice_ = {};
}

bool NoticeBar::shown() const { return gtk_widget_get_visible(bar_.get()) != FALSE; }

void NoticeBar::on_response(GtkInfoBar*, gint response, gpointer data) noexcept {
  auto& self = *static_cast<NoticeBar*>(data);
  // GTK's own responses (Escape's "close") are negative; ours count from 0.
  if (response < 0 || static_cast<std::size_t>(response) >= self.notice_.actions.size()) return;
  // Copies: the handler may replace or hide this very notice.
  const std::string id = self.notice_.actions[static_cast<std::size_t>(response)].id;
  auto handler = self.notice_.on_action;
  if (handler) handler(id);
}

}  // namespace kestrimo::shell::gtk
