#pragma once
// UTF-8 checking and repair: for text that must leave the process as JSON or
// be shown to the user, and for the URL parser, which decodes its input the
// way browsers do before parsing.
// Pure functions; safe on any thread.

#include <string>
#include <string_view>

namespace kestrimo::text {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD, one replacement
// per maximal subpart (the practice of the Unicode Standard and of the WHATWG
// Encoding Standard's UTF-8 decoder). Valid text comes back unchanged.
std::string to_valid_utf8(std::string_view text);

}  // namespace kestrimo::text
