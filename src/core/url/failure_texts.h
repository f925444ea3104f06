#pragma once
// The failure texts of the URL parser, defined once. They reach users through
// the startup page and through command rejections, so they stay short, stable
// and in lower case (except for names such as URL and IPv4).

#include <string_view>

namespace kestrimo::url::failure {

// Input without a scheme, and no base URL (or a base with an opaque path).
inline constexpr std::string_view kRelativeWithoutBase = "relative URL without a base";
// A special URL ("http://", "file://host" aside) whose host is empty, or
// credentials / a port with nothing after them ("http://user@", "http://:80").
inline constexpr std::string_view kMissingHost = "missing host";
// A port that is not all digits or is above 65535.
inline constexpr std::string_view kInvalidPort = "invalid port number";
// A domain that IDNA processing rejects or maps to nothing.
inline constexpr std::string_view kInvalidHost = "invalid host";
// A domain that holds a character no domain may hold ("a b", "a%25b", "a<b").
inline constexpr std::string_view kInvalidDomainCharacter = "invalid domain character";
// An opaque host (non-special scheme) with a character no host may hold.
inline constexpr std::string_view kInvalidUrlCharacter = "invalid URL character";
// A host that ends in a number but is not a valid IPv4 address ("1.2.3.4.5").
inline constexpr std::string_view kInvalidIpv4 = "invalid IPv4 address";
// A bracketed host that is not a valid IPv6 address ("[::1", "[1::2::3]").
inline constexpr std::string_view kInvalidIpv6 = "invalid IPv6 address";

}  // namespace kestrimo::url::failure
