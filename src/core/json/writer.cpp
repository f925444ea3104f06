/*
 * Writes JSON by appending to one growing string: write and quote each start from an empty string,
 * and append_value walks the value recursively, handing every string and key to append_quoted.
 * append_quoted first repairs the text with to_valid_utf8 and then escapes it byte by byte, so
 * escaping never sees ill-formed input. Objects are written by sorting pointers to their members
 * with byte_less, so the output order does not depend on how the library's object type orders its
 * keys.
 */
#include "core/json/writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/text/utf8.h"

namespace kestrimo::json {
namespace {

using nlohmann::json;

void append_quoted(std::string& out, std::string_view raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  const std::string text = text::to_valid_utf8(raw);
  // Only a lower bound: each escape adds bytes beyond this, and the repaired text may be longer
  // than `raw`.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\f': out.append("\\f"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\t': out.append("\\t"); break;
      default: {
        // After this cast, bytes of multi-byte UTF-8 sequences are 0x80 or more, so they skip the
        // test below and are copied unchanged.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0F]);
        } else {
          out.push_back(c);
        }
      }
    }
  }
  out.push_back('"');
}

// Unsigned byte order, whatever the map type of the value compares with.
bool byte_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts make a lead byte such as 0xC3 rank above 'z' (0x7A) whether plain char is
        // signed or not.
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
      });
}

void append_value(std::string& out, const json& value) {
  switch (value.type()) {
    case json::value_t::null:
    // A discarded value has no JSON form, so it is written like null.
    case json::value_t::discarded:
      out.append("null");
      return;
    case json::value_t::boolean:
      out.append(value.get<bool>() ? "true" : "false");
      return;
    case json::value_t::number_integer:
      out.append(std::to_string(value.get<std::int64_t>()));
      return;
    case json::value_t::number_unsigned:
      out.append(std::to_string(value.get<std::uint64_t>()));
      return;
    case json::value_t::number_float:
      // The library's shortest round-trip form ("0.5", "1e+300"); it cannot
      // throw for numbers, and we decide non-finite values ourselves.
      if (std::isfinite(value.get<double>())) {
        out.append(value.dump());
      } else {
        out.append("null");
      }
      return;
    case json::value_t::string:
      append_quoted(out, value.get_ref<const std::string&>());
      return;
    case json::value_t::binary: {
      // Never produced by our readers; written as the array of its bytes.
      out.push_back('[');
      bool first = true;
      // Each byte becomes a decimal element, for example bytes 0x01 0xFF give [1,255].
      for (const std::uint8_t byte : value.get_binary()) {
        if (!first) out.push_back(',');
        first = false;
        out.append(std::to_string(byte));
      }
      out.push_back(']');
      return;
    }
    case json::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const json& element : value) {
        if (!first) out.push_back(',');
        first = false;
        append_value(out, element);
      }
      out.push_back(']');
      return;
    }
    case json::value_t::object: {
      // Pointers into the object, so sorting moves no member values; keys within one object are
      // distinct, so the sorted order is total.
      std::vector<const std::pair<const std::string, json>*> members;
      members.reserve(value.size());
      for (const auto& member : value.get_ref<const json::object_t&>()) {
        members.push_back(&member);
      }
      std::sort(members.begin(), members.end(),
                [](const auto* a, const auto* b) {
                  return byte_less(a->first, b->first);
                });
      out.push_back('{');
      bool first = true;
      for (const auto* member : members) {
        if (!first) out.push_back(',');
        first = false;
        append_quoted(out, member->first);
        out.push_back(':');
        append_value(out, member->second);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string write(const json& value) {
  std::string out;
  append_value(out, value);
  return out;
}

std::string quote(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

}  // namespace kestrimo::json
