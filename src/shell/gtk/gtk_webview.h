#pragma once
// A WebKitWebView behind the shell's Webview interface.
//
// Main thread only. The webview holds its own reference on the WebKit view,
// so its methods stay safe after the widget has been destroyed with its
// window (they then fail, or do nothing where failure is ignored anyway).
// Page-load events (start and end of each load of the view) go to the
// handler given at creation, with the view's URL at that moment.
//
// Besides the scripts it is given, every view carries the window shell's
// drag regions (drag_region.h).
//
// Scripts evaluated before the view has finished loading its first page are
// held and run, in order, once that page has loaded: WebKit would otherwise
// run them in the empty document that the page replaces, so a failure
// reported during start-up would never reach the startup page.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/drag_region.h"
#include "shell/gtk/glib_raii.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

using PageLoadHandler = std::function<void(Webview&, PageLoadEvent, const std::string& url)>;

struct WebviewOptions {
  std::string label;
  WebKitWebContext* context = nullptr;  // shared by the application's views
  std::vector<DocumentStartScript> scripts;
  bool file_drop = true;
};

class GtkWebview final : public Webview {
 public:
  GtkWebview(WebviewOptions options, Window& window, PageLoadHandler on_page_load);
  GtkWebview(const GtkWebview&) = delete;
  GtkWebview& operator=(const GtkWebview&) = delete;
  ~GtkWebview() override;

  const std::string& label() const override { return label_; }
  Window& window() override { return window_; }
  Result<std::string> url() const override;
  Status navigate(const std::string& url) override;
  Status evaluate_script(const std::string& script) override;
  Status focus() override;

  GtkWidget* widget() const { return GTK_WIDGET(view_.get()); }

 private:
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept;
  static void on_destroy(GtkWidget* widget, gpointer self) noexcept;
  void run_script(const std::string& script);

  std::string label_;
  Window& window_;
  PageLoadHandler on_page_load_;
  GRef<WebKitWebView> view_;
  bool destroyed_ = false;
  bool first_load_finished_ = false;
  std::vector<std::string> held_scripts_;
  SignalConnection load_changed_;
  SignalConnection destroy_;
  std::unique_ptr<DragRegions> drag_regions_;
};

}  // namespace kestrimo::shell::gtk
