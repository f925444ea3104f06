#pragma once
// UTF-8 helpers of the URL parser (internal to kestrimo_url; the tests and
// the urlparse tool use them too).
//
// The parser works on UTF-8 bytes. Text that is not valid UTF-8 is first
// decoded the way browsers decode it: every maximal invalid subsequence
// becomes U+FFFD. After that every byte >= 0x80 belongs to a well-formed
// sequence, so percent-encoding byte by byte equals percent-encoding the
// UTF-8 form of each code point.

#include <string>
#include <string_view>

namespace kestrimo::url::detail {

bool is_valid_utf8(std::string_view text);

// `text` with each maximal invalid subsequence replaced by U+FFFD (EF BF BD).
// A leading byte order mark is kept, not stripped.
std::string to_valid_utf8(std::string_view text);

}  // namespace kestrimo::url::detail
