/*
 * Encodes whole strings through the single-byte encoder and reverses percent-encoding; the decoded
 * bytes are not checked.
 */
#include "core/url/percent_encoding.h"

#include "core/url/code_points.h"

namespace kestrimo::url::detail {

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // "%41" becomes 'A' (4*16+1 = 65), while a '%' not followed by two hex digits, as in "%4", is
    // copied as it is.
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out.push_back(static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2])));
      i += 2;
    } else {
      out.push_back(input[i]);
    }
  }
  return out;
}

}  // namespace kestrimo::url::detail
