/*
 * Parses and serializes the address inside URL brackets as eight 16-bit pieces. parse_ipv6 walks
 * the text with a pointer and a piece index, notes where "::" stood, hands a dotted tail to
 * parse_ipv4_tail, and finally moves the pieces written after "::" to the back. serialize_ipv6
 * writes lower-case hex and compresses the first longest zero run.
 */
#include "core/url/ipv6.h"

#include <optional>
#include <utility>

#include "core/url/code_points.h"
#include "core/url/failure_texts.h"

namespace kestrimo::url::detail {
namespace {

tl::unexpected<std::string> invalid() { return fail(std::string(failure::kInvalidIpv6)); }

// Reads the dotted IPv4 tail starting at `pointer` into two pieces.
// Exactly four decimal parts without leading zeros, each at most 255.
bool parse_ipv4_tail(std::string_view input, std::size_t pointer, Ipv6Address& address,
                     std::size_t& piece_index) {
  int numbers_seen = 0;
  while (pointer < input.size()) {
    if (numbers_seen > 0) {
      if (input[pointer] != '.' || numbers_seen >= 4) return false;
      ++pointer;
    }
    if (pointer >= input.size() || !is_ascii_digit(input[pointer])) return false;
    int value = -1;
    while (pointer < input.size() && is_ascii_digit(input[pointer])) {
      const int digit = input[pointer] - '0';
      // A digit after a leading 0 fails: "01" is refused, "0" alone passes.
      if (value == 0) return false;  // leading zero
      value = value < 0 ? digit : value * 10 + digit;
      if (value > 255) return false;
      ++pointer;
    }
    address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + value);
    ++numbers_seen;
    if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
  }
  return numbers_seen == 4;
}

}  // namespace

Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto end = input.size();

  if (at(pointer) == ':' && pointer < end) {
    if (at(pointer + 1) != ':' || pointer + 1 >= end) return invalid();
    pointer += 2;
    compress = ++piece_index;
  }
  while (pointer < end) {
    if (piece_index == 8) return invalid();
    if (input[pointer] == ':') {
      if (compress) return invalid();
      ++pointer;
      // A ':' at the start of a piece is the second colon of "::"; the index skips one piece so
      // "::" stands for at least one zero piece.
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && pointer < end && is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (pointer < end && input[pointer] == '.') {
      if (length == 0) return invalid();
      // The hex digits just read were the first IPv4 number: the pointer goes back so the tail
      // reads them as decimal, and two free pieces must remain.
      pointer -= length;
      if (piece_index > 6) return invalid();
      if (!parse_ipv4_tail(input, pointer, address, piece_index)) return invalid();
      break;
    }
    if (pointer < end && input[pointer] == ':') {
      ++pointer;
      if (pointer >= end) return invalid();
    } else if (pointer < end) {
      return invalid();
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // For "1::2": compress is 2 and piece_index 3, so one swap moves piece 2 to piece 7, giving
    // 1:0:0:0:0:0:0:2.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return invalid();
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of at least two zero pieces is compressed.
  std::optional<std::size_t> compress;
  // Starting at 1 with a strict > means only runs of two or more count and the first of equal runs
  // wins: 1:0:0:2:0:0:3:4 becomes "1::2:0:0:3:4".
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t run_end = i;
    while (run_end < 8 && address[run_end] == 0) ++run_end;
    if (run_end - i > longest) {
      longest = run_end - i;
      compress = i;
    }
    i = run_end;
  }
  std::string out;
  out.reserve(39);
  constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // The previous piece already wrote its ':', so one more makes "::"; only a run at piece 0
      // needs both.
      out += i == 0 ? "::" : ":";
      i += longest - 1;
      continue;
    }
    const std::uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

}  // namespace kestrimo::url::detail
