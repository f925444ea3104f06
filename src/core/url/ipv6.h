#pragma once
// IPv6 addresses in URL hosts, written between brackets (internal to
// kestrimo_url). Zone identifiers ("%eth0") are not accepted.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrimo::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Parses the text between the brackets: hex pieces, one "::" at most, and an
// optional dotted IPv4 tail ("::ffff:127.0.0.1").
Result<Ipv6Address> parse_ipv6(std::string_view input);

// Lower-case hex pieces without leading zeros; the first longest run of two
// or more zero pieces becomes "::". No brackets.
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace kestrimo::url::detail
