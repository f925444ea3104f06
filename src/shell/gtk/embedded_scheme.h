#pragma once
// Serves the application's embedded pages to WebKit under the shell's own
// scheme and host, "kestrimo-app://kestrimo.invalid/<asset>"
// (shell/embedded.h), from the application's `embedded_asset` source.
//
// The scheme is registered on one web context for the life of that context.
// It is marked secure (the embedded pages are secure contexts, like the
// loopback product page) and CORS-enabled; it is not marked local, since
// local schemes may read file: URLs and the embedded pages need nothing from
// the file system. Other hosts and unknown assets answer with a not-found
// error. Main thread only.

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

using EmbeddedAssetSource = std::function<std::optional<EmbeddedAsset>(std::string_view path)>;

// Registers the embedded scheme on `context`, answered from `source` (which
// may be empty: then every asset is missing).
void register_embedded_scheme(WebKitWebContext* context, EmbeddedAssetSource source);

// The asset path ("/index.html") that `uri` names under the embedded scheme
// and host, or nullopt for any other URI.
std::optional<std::string> embedded_asset_path(std::string_view uri);

}  // namespace kestrimo::shell::gtk
