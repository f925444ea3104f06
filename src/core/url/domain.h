#pragma once
// Domain names of special URLs (internal to kestrimo_url).
//
// Thread-safe: the ICU IDNA instance is created once and only read.

#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrimo::url::detail {

// The lenient domain parser that hosts of special URLs go through. An ASCII
// name is kept as typed, lower-cased (even "xn--" labels that do not decode,
// as browsers keep them); any other name goes through `unicode_to_ascii`. The
// result must be non-empty and free of forbidden domain characters.
// `domain` is valid UTF-8.
Result<std::string> parse_domain(std::string_view domain);

// UTS #46 ToASCII through ICU with the settings browsers use for URLs:
// nontransitional processing, bidi and joiner checks on; hyphen checks, the
// STD3 ASCII rules and DNS length checks off. `domain` is valid UTF-8.
Result<std::string> unicode_to_ascii(std::string_view domain);

}  // namespace kestrimo::url::detail
