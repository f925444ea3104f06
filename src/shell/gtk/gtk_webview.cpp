#include "shell/gtk/gtk_webview.h"

#include <utility>

#include "core/url/url.h"

namespace kestrimo::shell::gtk {

namespace {

constexpr const char* kWebviewGone = "the webview has been closed";

GRef<WebKitUserContentManager> content_manager_with(const std::vector<DocumentStartScript>& scripts) {
  auto manager = GRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& script : scripts) {
    const auto frames = script.scope == ScriptScope::TopFrame ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                              : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    WebKitUserScript* user_script =
        webkit_user_script_new(script.source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), user_script);
    webkit_user_script_unref(user_script);
  }
  return manager;
}

GRef<WebKitSettings> settings_for(const WebviewOptions&) {
  auto settings = GRef<WebKitSettings>::adopt(webkit_settings_new());
#ifndef NDEBUG
  // Developer builds get the inspector; release builds leave WebKit's default.
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
  // WebKitGTK has no zoom hotkeys of its own, so there is nothing to turn
  // off; page zoom is the application's business.
  return settings;
}

}  // namespace

GtkWebview::GtkWebview(WebviewOptions options, Window& window, PageLoadHandler on_page_load)
    : label_(std::move(options.label)), window_(window), on_page_load_(std::move(on_page_load)) {
  auto manager = content_manager_with(options.scripts);
  auto settings = settings_for(options);
  view_ = GRef<WebKitWebView>::retain(WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context, "user-content-manager",
                   manager.get(), "settings", settings.get(), nullptr)));
  // Fully transparent, so the sidebar material shows where the page is.
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_.get(), &transparent);
  gtk_widget_set_name(widget(), label_.c_str());
  // Dropping files on the view is WebKit's default (the page receives the
  // drop events); without file drop the view accepts no drops at all.
  if (!options.file_drop) gtk_drag_dest_unset(widget());
  load_changed_ = connect_signal(view_.get(), "load-changed", on_load_changed, this);
  destroy_ = connect_signal(view_.get(), "destroy", on_destroy, this);
  drag_regions_ = std::make_unique<DragRegions>(manager.get(), view_.get(), window);
}

GtkWebview::~GtkWebview() = default;

void GtkWebview::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) noexcept {
  auto& webview = *static_cast<GtkWebview*>(self);
  PageLoadEvent page_event;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      page_event = PageLoadEvent::Started;
      break;
    case WEBKIT_LOAD_FINISHED:
      page_event = PageLoadEvent::Finished;
      break;
    default:
      return;
  }
  if (page_event == PageLoadEvent::Finished && !webview.first_load_finished_) {
    webview.first_load_finished_ = true;
    for (const auto& script : std::exchange(webview.held_scripts_, {})) webview.run_script(script);
  }
  if (!webview.on_page_load_) return;
  const char* uri = webkit_web_view_get_uri(view);
  webview.on_page_load_(webview, page_event, uri != nullptr ? uri : "");
}

void GtkWebview::on_destroy(GtkWidget*, gpointer self) noexcept {
  static_cast<GtkWebview*>(self)->destroyed_ = true;
}

Result<std::string> GtkWebview::url() const {
  if (destroyed_) return fail(kWebviewGone);
  const char* uri = webkit_web_view_get_uri(view_.get());
  if (uri == nullptr) return fail("the webview has no page");
  return std::string(uri);
}

Status GtkWebview::navigate(const std::string& url) {
  if (destroyed_) return fail(kWebviewGone);
  // WebKit takes any text and fails later, in a load-failed signal nobody
  // would hear; an address that is not a URL at all is refused here.
  if (auto parsed = url::parse(url); !parsed) return fail(parsed.error());
  webkit_web_view_load_uri(view_.get(), url.c_str());
  return ok();
}

Status GtkWebview::evaluate_script(const std::string& script) {
  if (destroyed_) return fail(kWebviewGone);
  if (!first_load_finished_) {
    held_scripts_.push_back(script);
    return ok();
  }
  run_script(script);
  return ok();
}

void GtkWebview::run_script(const std::string& script) {
  // Fire and forget. The finishing callback only releases the result; WebKit
  // keeps the view alive until it has run.
  webkit_web_view_evaluate_javascript(
      view_.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer) noexcept {
        GErrorSlot error;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out())) {
          g_object_unref(value);
        }
      },
      nullptr);
}

Status GtkWebview::focus() {
  if (destroyed_) return fail(kWebviewGone);
  gtk_widget_grab_focus(widget());
  return ok();
}

}  // namespace kestrimo::shell::gtk
