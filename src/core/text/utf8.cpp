#include "core/text/utf8.h"

#include <cstddef>
#include <cstdint>

namespace kestrimo::text {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `pos`, or of the maximal
// subpart to replace (at least 1) when `valid` comes back false. Follows the
// table of well-formed byte sequences: the second byte's range depends on
// the lead byte (E0, ED, F0, F4 narrow it), later bytes are 80..BF.
std::size_t next_sequence(std::string_view text, std::size_t pos, bool& valid) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  valid = true;
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  std::size_t length = 1;
  for (std::size_t i = 0; i < needed; ++i) {
    if (pos + length >= text.size()) {
      valid = false;
      return length;
    }
    const auto byte = static_cast<std::uint8_t>(text[pos + length]);
    if (byte < lower || byte > upper) {
      valid = false;
      return length;
    }
    lower = 0x80;
    upper = 0xBF;
    ++length;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    bool valid = false;
    pos += next_sequence(text, pos, valid);
    if (!valid) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    bool valid = false;
    const std::size_t length = next_sequence(text, pos, valid);
    if (valid) {
      out.append(text.substr(pos, length));
    } else {
      out.append(kReplacement);
    }
    pos += length;
  }
  return out;
}

}  // namespace kestrimo::text
