// The application/x-www-form-urlencoded parser.

#include <algorithm>

#include "core/url/percent_encoding.h"
#include "core/url/url.h"
#include "core/text/utf8.h"

namespace kestrimo::url {
namespace {

// '+' becomes a space before percent-decoding, so an encoded "%2B" still comes out as '+'; bytes
// that are not UTF-8 after decoding become U+FFFD.
std::string decode_form_text(std::string_view bytes) {
  std::string with_spaces(bytes);
  std::replace(with_spaces.begin(), with_spaces.end(), '+', ' ');
  return text::to_valid_utf8(detail::percent_decode(with_spaces));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // The test is <= so the text after the last '&' is read even when empty; empty sequences are
  // skipped, so "a=1&&b" gives ("a","1") and ("b",""), and empty input gives no pairs.
  while (start <= input.size()) {
    std::size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view sequence = input.substr(start, end - start);
    start = end + 1;
    if (sequence.empty()) continue;
    // Only the first '=' splits: "a=b=c" gives ("a","b=c").
    const std::size_t equals = sequence.find('=');
    const std::string_view name = sequence.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
    pairs.emplace_back(decode_form_text(name), decode_form_text(value));
  }
  return pairs;
}

}  // namespace kestrimo::url
