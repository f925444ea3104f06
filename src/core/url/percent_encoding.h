#pragma once
// Percent-encode sets and percent-decoding (internal to kestrimo_url).
//
// Each set names the bytes that a URL component writes as "%XX". All bytes
// >= 0x80 are in every set: they only occur inside UTF-8 sequences, whose
// bytes are always percent-encoded one by one.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrimo::url::detail {

enum class EncodeSet : std::uint8_t {
  kC0Control,      // C0 controls and everything above '~' (opaque paths and hosts)
  kFragment,       // C0 + space " < > `
  kQuery,          // C0 + space " # < >
  kSpecialQuery,   // query + '  (queries of special URLs)
  kPath,           // query + ? ^ ` { }
  kUserinfo,       // path + / : ; = @ [ \ ] |
  kComponent,      // userinfo + $ % & + ,
  kFormUrlencoded, // component + ! ' ( ) ~
};

namespace encode_table {

constexpr std::uint8_t bit(EncodeSet set) {
  return static_cast<std::uint8_t>(1u << static_cast<unsigned>(set));
}

// Bit i of entry b is set when byte b is in EncodeSet(i). The sets nest: each
// adds a few ASCII characters to the one it is built from (fragment and query
// both start from the C0 control set).
constexpr std::array<std::uint8_t, 256> build_membership() {
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, std::uint8_t bits) {
    for (char c : chars) table[static_cast<unsigned char>(c)] |= bits;
  };
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (byte < 0x20 || byte > 0x7E) table[byte] = 0xFF;
  }
  constexpr std::uint8_t kFromUserinfo =
      bit(EncodeSet::kUserinfo) | bit(EncodeSet::kComponent) | bit(EncodeSet::kFormUrlencoded);
  constexpr std::uint8_t kFromPath = bit(EncodeSet::kPath) | kFromUserinfo;
  constexpr std::uint8_t kFromQuery =
      bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) | kFromPath;
  add(" \"<>", bit(EncodeSet::kFragment) | kFromQuery);
  add("`", bit(EncodeSet::kFragment) | kFromPath);
  add("#", kFromQuery);
  add("'", bit(EncodeSet::kSpecialQuery) | bit(EncodeSet::kFormUrlencoded));
  add("?^{}", kFromPath);
  add("/:;=@[\\]|", kFromUserinfo);
  add("$%&+,", bit(EncodeSet::kComponent) | bit(EncodeSet::kFormUrlencoded));
  add("!()~", bit(EncodeSet::kFormUrlencoded));
  return table;
}

inline constexpr std::array<std::uint8_t, 256> kMembership = build_membership();

}  // namespace encode_table

inline bool in_encode_set(unsigned char byte, EncodeSet set) {
  return (encode_table::kMembership[byte] >> static_cast<unsigned>(set)) & 1u;
}

// Appends `byte` to `out`, as "%XX" (upper-case hex) when it is in `set`.
inline void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

// Appends UTF-8 `text` to `out`, each byte of `set` as "%XX".
void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set);

// "%XX" with two hex digits becomes that byte; any other '%' stays as is.
std::string percent_decode(std::string_view input);

}  // namespace kestrimo::url::detail
