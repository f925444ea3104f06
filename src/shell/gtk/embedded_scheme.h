#pragma once
// Serves the application's embedded pages to WebKit under its own scheme,
// "kestrimo-app://kestrimo.invalid/<asset>" (the start page is "kestrimo-app://kestrimo.invalid/index.html").
//
// The scheme is registered on one web context for the life of that context.
// It is marked secure (the startup page is a secure context, like the
// loopback product page) and CORS-enabled; it is not marked local, since
// local schemes may read file: URLs and the embedded pages need nothing from
// the file system. Unknown hosts or assets answer with a not-found error.
// Main thread only.

#include <webkit2/webkit2.h>

#include <optional>
#include <string_view>

namespace kestrimo::shell::gtk {

// Registers the embedded scheme on `context`.
void register_embedded_scheme(WebKitWebContext* context);

// The Content-Type the scheme sends for an asset path.
std::string_view embedded_content_type(std::string_view asset_path);

// The bytes of the embedded asset at `uri`, or nullopt when `uri` is not
// under the embedded scheme and host or names no asset.
std::optional<std::string_view> find_embedded_asset(std::string_view uri);

}  // namespace kestrimo::shell::gtk
