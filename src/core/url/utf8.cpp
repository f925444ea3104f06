#include "core/url/utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrimo::url::detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at `text[i]`, or 0 when the
// bytes there do not start one. `invalid_end` receives the end of the maximal
// invalid subsequence in that case (always > i).
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t& invalid_end) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t continuation_bytes = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation_bytes = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation_bytes = 2;
    if (lead == 0xE0) lower = 0xA0;  // overlong
    if (lead == 0xED) upper = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation_bytes = 3;
    if (lead == 0xF0) lower = 0x90;  // overlong
    if (lead == 0xF4) upper = 0x8F;  // above U+10FFFF
  } else {
    invalid_end = i + 1;
    return 0;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < continuation_bytes; ++k, ++j) {
    if (j >= text.size()) {
      invalid_end = j;
      return 0;
    }
    const auto byte = static_cast<unsigned char>(text[j]);
    if (byte < lower || byte > upper) {
      invalid_end = j;  // the offending byte starts the next attempt
      return 0;
    }
    lower = 0x80;
    upper = 0xBF;
  }
  return continuation_bytes + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // URLs are mostly ASCII: skip eight ASCII bytes at a time.
    if (i + 8 <= text.size()) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + i, sizeof chunk);
      if ((chunk & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t invalid_end = 0;
    const std::size_t length = sequence_length(text, i, invalid_end);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t invalid_end = 0;
    const std::size_t length = sequence_length(text, i, invalid_end);
    if (length == 0) {
      out += kReplacement;
      i = invalid_end;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace kestrimo::url::detail
