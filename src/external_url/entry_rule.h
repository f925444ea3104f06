#pragma once
// The only URL that KESTRIMO opens outside itself: the entry on the
// product's web service that starts a Feishu authorization,
//   https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=…&challenge=…
// with `handoff` and `challenge` in the URL-safe base64 alphabet (no '=').
//
// Pure; the `desktop_open_external` command calls it on the main thread.

#include <string_view>

#include "core/result.h"
#include "core/url/url.h"

namespace kestrimo::external_url {

// The product's authorization host, compared exactly with the parser's
// normalised host. Fixed at build time.
inline constexpr std::string_view kAuthorizationHost = "auth.kestrimo.com";
inline constexpr std::string_view kAuthorizationPath = "/auth/feishu/start";

inline constexpr std::string_view kCommand = "desktop_open_external";
inline constexpr std::string_view kArgument = "url";

inline constexpr std::string_view kRequiresMainProductWebviewMessage =
    "External links require the main product webview";
inline constexpr std::string_view kNotAuthorizationEntryMessage =
    "Only the KESTRIMO Feishu authorization entry may open externally";

// The entry rule, tested in order, the first failing test deciding: https;
// the authorization host; no user name; no password; the exact path; no
// fragment (an empty one included); query pairs named only `client`,
// `handoff`, `challenge`, each once, in any order; `client` "desktop";
// `handoff` 32 to 128 bytes and `challenge` 43 to 128 bytes of A–Z a–z 0–9
// '-' '_', after form-urlencoded decoding. The port is not examined.
bool is_authorization_entry(const url::Url& candidate);

// Parses `text` as an absolute URL (the parser's message on failure) and
// applies the entry rule (kNotAuthorizationEntryMessage). The result is what
// gets opened: the parser's serialisation, not the page's text.
Result<url::Url> parse_authorization_entry(std::string_view text);

}  // namespace kestrimo::external_url
