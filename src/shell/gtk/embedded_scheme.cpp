/*
 * Serves embedded assets to WebKit: register_embedded_scheme boxes the asset source as the scheme
 * handler's data and marks the scheme secure and CORS-enabled. For each request, answer_request
 * turns the URI into an asset path with embedded_asset_path, asks the source, and finishes the
 * request with the bytes or with a not-found error. The source stays in the box until WebKit calls
 * the box's free function.
 */
#include "shell/gtk/embedded_scheme.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "glib/glib_raii.h"
#include "shell/embedded.h"

namespace kestrimo::shell::gtk {

namespace {

void answer_request(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto& source = *static_cast<EmbeddedAssetSource*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const auto path = embedded_asset_path(uri);
  // A URI outside the embedded scheme and host, or an empty source, goes to not-found without the
  // source being called.
  const std::optional<EmbeddedAsset> asset = path && source ? source(*path) : std::nullopt;
  if (!asset) {
    glib::GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "embedded asset not found: %s", uri));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // A copy: the source promises the bytes only for the call.
  auto bytes = std::unique_ptr<GBytes, decltype(&g_bytes_unref)>(
      g_bytes_new(asset->data.data(), asset->data.size()), g_bytes_unref);
  // The memory stream takes its own reference to the bytes, so the unique_ptr's unref at the end
  // of the call leaves them alive for WebKit.
  auto stream = glib::GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = glib::GRef<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->data.size())));
  // Gives the C call a NUL-terminated copy of the MIME type.
  const std::string content_type(asset->mime_type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

std::optional<std::string> embedded_asset_path(std::string_view uri) {
  const std::string text(uri);
  glib::GUriPtr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
  if (!parsed) return std::nullopt;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (scheme == nullptr || host == nullptr || kEmbeddedScheme != scheme || kEmbeddedHost != host) {
    return std::nullopt;
  }
  return std::string(g_uri_get_path(parsed.get()));
}

void register_embedded_scheme(WebKitWebContext* context, EmbeddedAssetSource source) {
  const std::string scheme(kEmbeddedScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), answer_request, glib::box(std::move(source)),
      glib::free_box<EmbeddedAssetSource>);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace kestrimo::shell::gtk
