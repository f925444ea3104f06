#include "shell/gtk/web_context.h"

#include <string>
#include <string_view>
#include <utility>

namespace kestrimo::shell::gtk {

namespace {

glib::GRef<WebKitWebsiteDataManager> make_data_manager(const PathService& paths) {
  auto data = paths.app_data_dir();
  auto cache = paths.app_cache_dir();
  if (!data || !cache) {
    // No per-user folders to keep data in: nothing is kept at all.
    return glib::GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  }
  const std::string data_dir = (*data / "webkit").string();
  const std::string cache_dir = (*cache / "webkit").string();
  return glib::GRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) noexcept {
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (view != nullptr && g_object_get_data(G_OBJECT(view), kNoDownloadsKey) != nullptr) {
    webkit_download_cancel(download);
  }
}

}  // namespace

bool environment_flag(const char* name) {
  const char* value = g_getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

glib::GRef<WebKitWebContext> make_web_context(const PathService& paths, EmbeddedAssetSource assets) {
  auto manager = make_data_manager(paths);
  auto context = glib::GRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
  // Before the first web process starts, which is when WebKit reads it.
  webkit_web_context_set_sandbox_enabled(context.get(), environment_flag(kDisableSandboxVariable) ? FALSE : TRUE);
  register_embedded_scheme(context.get(), std::move(assets));
  // Connected for the context's whole life; it holds no data.
  g_signal_connect(context.get(), "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

glib::GRef<WebKitSettings> make_webview_settings() {
  auto settings = glib::GRef<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), environment_flag(kInspectorVariable) ? TRUE : FALSE);
  // WebKitGTK has no zoom hotkeys of its own, so there is nothing to turn
  // off; page zoom is the application's business.
  return settings;
}

}  // namespace kestrimo::shell::gtk
