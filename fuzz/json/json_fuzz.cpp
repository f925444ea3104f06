// libFuzzer target for the strict JSON reader and the compact writer.
//
// Properties checked on every input:
//   - a value the strict reader accepts is JSON to the library too, and the
//     library reads the same value from it (the strict reader only refuses
//     more, never reads differently);
//   - a text the library accepts but the strict reader refuses is refused
//     for one of the strict reader's own reasons (repeated key, nesting
//     depth, byte order mark, NUL byte);
//   - every refusal is valid UTF-8 and ends "line L column C" with a place
//     inside the text;
//   - the writer's output of an accepted value is strict JSON that reads
//     back as the same value, and writing that again gives the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/reader.h"
#include "core/json/writer.h"
#include "core/text/utf8.h"

namespace {

using namespace kestrimo;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

std::size_t depth_of(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  std::size_t deepest = 0;
  for (const auto& element : value) deepest = std::max(deepest, depth_of(element));
  return deepest + 1;
}

// The decimal number at the start of `text`, or nothing when there is none.
std::optional<std::size_t> leading_number(std::string_view& text) {
  std::size_t value = 0;
  std::size_t digits = 0;
  while (digits < text.size() && digits < 19 && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<std::size_t>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return value;
}

void check_refusal(std::string_view text, const std::string& error) {
  require(text::is_valid_utf8(error));
  // "... at line L column C", with the place inside the text.
  const auto at = error.rfind(" at line ");
  require(at != std::string::npos);
  std::string_view place = std::string_view(error).substr(at + 9);
  const auto line = leading_number(place);
  require(line.has_value() && place.starts_with(" column "));
  place.remove_prefix(8);
  const auto column = leading_number(place);
  require(column.has_value() && place.empty());
  const auto lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  require(*line >= 1 && *line <= lines);
  require(*column >= 1 && *column <= text.size() + 1);

  // Where the library's grammar is satisfied, the refusal must be one of
  // the rules the strict reader adds on top of it.
  if (nlohmann::json::accept(text)) {
    const bool strict_rule = error.starts_with("duplicate key") ||
                             error.starts_with("nesting deeper than") ||
                             error.starts_with("unexpected byte order mark") ||
                             error.starts_with("unexpected NUL byte");
    require(strict_rule);
  }
}

void check_accepted(std::string_view text, const nlohmann::json& value) {
  require(depth_of(value) <= json::kMaxNestingDepth);
  require(nlohmann::json::accept(text));
  require(nlohmann::json::parse(text) == value);

  const std::string written = json::write(value);
  require(text::is_valid_utf8(written));
  const auto reread = json::parse_strict(written);
  require(reread.has_value() && *reread == value);
  require(json::write(*reread) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = json::parse_strict(text);
  if (parsed) {
    check_accepted(text, *parsed);
  } else {
    check_refusal(text, parsed.error());
  }
  return 0;
}
