/*
 * Reads and writes the IPv4 form of URL hosts. ends_in_a_number decides from the last label
 * whether a domain must be an address; parse_ipv4 then splits on dots, reads each part with the
 * shared number reader and packs the parts into one 32-bit value, which serialize_ipv4 writes as
 * four decimal bytes. parse_host calls them in that order.
 */
#include "core/url/ipv4.h"

#include <optional>
#include <vector>

#include "core/url/code_points.h"
#include "core/url/failure_texts.h"

namespace kestrimo::url::detail {
namespace {

// Larger than any value a valid part can have (2^32 - 1); parsing saturates
// here so that absurdly long parts cannot overflow.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// One part: "" fails, "0x" alone is 0, "0..." is octal, "0x..." is hex.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // With the cap at 2^40, value * 16 stays below 2^44 and cannot overflow 64 bits; a capped part
    // exceeds every later limit.
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// Always yields at least one part and keeps empty ones: "1..2." gives "1", "", "2", "".
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

bool ends_in_a_number(std::string_view domain) {
  // Only one trailing dot is dropped, so "a.." leaves an empty last label and is not a number.
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  const std::size_t dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) return true;
  // Otherwise only "0x" / "0X" followed by hex digits parses as a number.
  if (last.size() < 2 || last[0] != '0' || (last[1] != 'x' && last[1] != 'X')) return false;
  // Accepts "0x" alone (value 0) but not "0xg".
  return parse_ipv4_number(last).has_value();
}

Result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  // One trailing dot is allowed ("1.2.3.4." has four parts); a lone empty part is kept and then
  // fails as a number, so numbers is never empty below.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail(std::string(failure::kInvalidIpv4));
  std::vector<std::uint64_t> numbers;
  numbers.reserve(parts.size());
  for (std::string_view part : parts) {
    const std::optional<std::uint64_t> number = parse_ipv4_number(part);
    if (!number) return fail(std::string(failure::kInvalidIpv4));
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return fail(std::string(failure::kInvalidIpv4));
  }
  // The last part fills the bytes the others left: 2^32 alone, 2^8 for four parts.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  // For "127.1": parts 127 and 1, limit 2^24, so 1 passes and 127 shifts into the top byte, giving
  // 0x7F000001.
  if (numbers.back() >= limit) return fail(std::string(failure::kInvalidIpv4));
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  out.reserve(15);
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

}  // namespace kestrimo::url::detail
