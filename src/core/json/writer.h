#pragma once
// The compact JSON writer used for everything the shell hands to page
// scripts: the startup failure text, browser event details, command answers.
//
// Output is deterministic: no white space, object keys in ascending order of
// their UTF-8 bytes compared as unsigned values, strings escaped as RFC 8259
// requires and no further: quotation mark, reverse solidus and U+0000..U+001F
// are escaped (\b \f \n \r \t, else \u00XX in lower-case hex); everything
// else, '/', DEL, U+2028 and all non-ASCII included, is written as it is.
//
// Writing never fails and never throws on bad text: each ill-formed UTF-8
// sequence in a string or key is written as U+FFFD (one per maximal
// subpart), so the output is always valid UTF-8 and valid JSON (two keys that
// differ only in ill-formed bytes may then read the same). Numbers that
// JSON cannot hold (NaN, infinities) are written as null.
//
// The writer recurses once per nesting level; values read by parse_strict
// are bounded by kMaxNestingDepth, and values built in code are shallow.
// Pure; safe on any thread.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrimo::json {

std::string write(const nlohmann::json& value);

// One JSON string holding `text`.
std::string quote(std::string_view text);

}  // namespace kestrimo::json
