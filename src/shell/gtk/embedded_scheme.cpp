#include "shell/gtk/embedded_scheme.h"

#include <gio/gio.h>

#include <string>

#include "config/app_config.h"
#include "embedded/startup_page.h"
#include "shell/gtk/glib_raii.h"

namespace kestrimo::shell::gtk {

namespace {

std::optional<std::string_view> asset_for(GUri* uri) {
  const char* scheme = g_uri_get_scheme(uri);
  const char* host = g_uri_get_host(uri);
  if (scheme == nullptr || host == nullptr || config::kEmbeddedScheme != scheme ||
      config::kEmbeddedHost != host) {
    return std::nullopt;
  }
  return startup::find(g_uri_get_path(uri));
}

void answer_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  const char* uri_text = webkit_uri_scheme_request_get_uri(request);
  auto asset = find_embedded_asset(uri_text);
  if (!asset) {
    GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                "embedded asset not found: %s", uri_text));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The asset bytes live in the program image, so the stream borrows them.
  auto stream = GRef<GInputStream>::adopt(
      g_memory_input_stream_new_from_data(asset->data(), static_cast<gssize>(asset->size()), nullptr));
  auto response = GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->size())));
  const std::string content_type(embedded_content_type(webkit_uri_scheme_request_get_path(request)));
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::string_view embedded_content_type(std::string_view asset_path) {
  if (asset_path.ends_with(".html")) return "text/html; charset=utf-8";
  if (asset_path.ends_with(".js")) return "text/javascript; charset=utf-8";
  if (asset_path.ends_with(".css")) return "text/css; charset=utf-8";
  return "application/octet-stream";
}

std::optional<std::string_view> find_embedded_asset(std::string_view uri) {
  const std::string text(uri);
  GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return std::nullopt;
  return asset_for(parsed.get());
}

void register_embedded_scheme(WebKitWebContext* context) {
  const std::string scheme(config::kEmbeddedScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), answer_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestrimo::shell::gtk
