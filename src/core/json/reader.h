#pragma once
// Strict JSON reading for text that crosses a trust boundary: the runtime's
// ready file and the argument objects that page scripts send to commands.
//
// Stricter than nlohmann::json::parse in the ways that matter there:
//   - a key given twice in one object (at any depth) is an error, where the
//     library would silently keep the last value;
//   - only JSON white space may follow the value;
//   - a byte order mark is not white space and is refused, and so is a raw
//     NUL byte anywhere (the library would take it for the end of input);
//   - nesting deeper than kMaxNestingDepth is refused, so that no recursive
//     consumer of the result (comparison, writing) can exhaust the stack.
// Invalid UTF-8, comments and non-finite numbers are errors too.
//
// No exception leaves these functions. Error texts are short English naming
// the fault and its place as "line L column C", where C counts bytes on the
// line up to and including the byte at which the fault was seen. Error texts
// are always valid UTF-8. Pure; safe on any thread.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace kestrimo::json {

inline constexpr std::size_t kMaxNestingDepth = 128;

Result<nlohmann::json> parse_strict(std::string_view text);

}  // namespace kestrimo::json
