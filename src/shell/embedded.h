#pragma once
// Where the window shell serves the application's embedded pages: its own
// scheme (never "kestrimo", which is the deep-link scheme) and a host under
// the reserved ".invalid" top-level domain, so that no network page can ever
// pass for one of them.

#include <string>
#include <string_view>

namespace kestrimo::shell {

inline constexpr std::string_view kEmbeddedScheme = "kestrimo-app";
inline constexpr std::string_view kEmbeddedHost = "kestrimo.invalid";

// "kestrimo-app://kestrimo.invalid/<asset>" for an asset path such as "index.html".
inline std::string embedded_url(std::string_view asset) {
  std::string url(kEmbeddedScheme);
  url += "://";
  url += kEmbeddedHost;
  url += '/';
  url += asset;
  return url;
}

}  // namespace kestrimo::shell
