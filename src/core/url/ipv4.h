#pragma once
// IPv4 addresses in URL hosts (internal to kestrimo_url).
//
// A host whose last label is a number is an IPv4 address, written in any of
// the notations browsers accept: one to four parts, each decimal, octal
// ("0177") or hexadecimal ("0x7f"), the last part filling the remaining bytes
// ("127.1", "0x7f000001"). So `http://0x7f.1:8080/` names 127.0.0.1.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrimo::url::detail {

// True when the last label of the ASCII domain (ignoring one trailing '.')
// is all digits or "0x" followed by hex digits; such a host must then parse
// as an IPv4 address or fail.
bool ends_in_a_number(std::string_view domain);

Result<std::uint32_t> parse_ipv4(std::string_view input);

// Dotted decimal: "127.0.0.1".
std::string serialize_ipv4(std::uint32_t address);

}  // namespace kestrimo::url::detail
