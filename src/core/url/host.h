#pragma once
// The host parser (internal to kestrimo_url).

#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrimo::url::detail {

// Parses the host text of a URL and returns the serialized host:
// "[...]" is an IPv6 address; for special schemes (`is_opaque` false) the
// text is percent-decoded and read as a domain, which becomes an IPv4
// address when its last label is a number; for other schemes it is an
// opaque host, kept percent-encoded. `input` is valid UTF-8.
Result<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace kestrimo::url::detail
