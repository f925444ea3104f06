#pragma once
// Which pages count as KESTRIMO's own product pages: the runtime's interface
// on plain http at the IPv4 loopback address 127.0.0.1 (any port, any path),
// and the embedded pages served under the shell's own scheme and host. Native
// chrome, the in-app browser and the external-link command act only for the
// main webview while it shows such a page.

#include <string_view>

#include "core/url/url.h"

namespace kestrimo::desktop_chrome {

// Judged on the parser's serialisation: https, "localhost", 127.0.0.2 and
// [::1] are not product pages; any IPv4 notation of 127.0.0.1 is.
bool is_product_url(const url::Url& url);
// Parses `text` first; unparsable text is not a product URL.
bool is_product_url(std::string_view text);

}  // namespace kestrimo::desktop_chrome
