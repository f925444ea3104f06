/*
 * The as_* converters check a JSON value's type, and for integers its range. They return either
 * the value or a fault starting "invalid type" or "invalid value", which names what was expected
 * and what was found, with describe_type supplying the wording for the found value. The read_*
 * functions look up a key with find_field and run a converter. A key that is absent gives "missing
 * field `key`", and any other fault is rewritten by name_field to name the key.
 */
#include "core/json/fields.h"

#include <cstdint>
#include <limits>
#include <string>

namespace kestrimo::json {
namespace {

using nlohmann::json;

// Converter faults start with "invalid type" or "invalid value"; a field
// reader inserts the key after those two words.
constexpr std::string_view kInvalidType = "invalid type";
constexpr std::string_view kInvalidValue = "invalid value";

tl::unexpected<std::string> type_fault(std::string_view expected,
                                       const json& found) {
  // as_string on 42 gives "invalid type: expected a string, found an integer".
  return fail(std::string(kInvalidType) + ": expected " +
              std::string(expected) + ", found " +
              std::string(describe_type(found)));
}

// "invalid type: expected X" -> "invalid type for `key`: expected X".
std::string name_field(std::string_view key, const std::string& fault) {
  // With key "port", "invalid value: expected an integer from 1 to 65535, found 0" becomes
  // "invalid value for `port`: expected an integer from 1 to 65535, found 0". A fault with neither
  // head, such as a nested "missing field `url`", is returned unchanged.
  for (const std::string_view head : {kInvalidType, kInvalidValue}) {
    if (std::string_view(fault).starts_with(head)) {
      return std::string(head) + " for `" + std::string(key) + "`" +
             fault.substr(head.size());
    }
  }
  return fault;
}

const json* find_field(const json& object, std::string_view key) {
  // A non-object has no fields, so a lookup in one reports a missing field rather than a type
  // fault.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

template <class Convert>
auto read_field(const json& object, std::string_view key, Convert convert)
    -> decltype(convert(object)) {
  const json* value = find_field(object, key);
  // The message names the key and nothing else.
  if (value == nullptr) return fail("missing field `" + std::string(key) + "`");
  auto converted = convert(*value);
  if (!converted) return fail(name_field(key, converted.error()));
  return converted;
}

}  // namespace

std::string_view describe_type(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a float";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::binary: return "binary data";
    // A discarded value falls out of the switch and is described as "nothing".
    case json::value_t::discarded: break;
  }
  return "nothing";
}

Status expect_object(const json& value) {
  if (value.is_object()) return ok();
  return type_fault("an object", value);
}

Result<std::string> as_string(const json& value) {
  if (!value.is_string()) return type_fault("a string", value);
  return value.get<std::string>();
}

Result<double> as_number(const json& value) {
  if (!value.is_number()) return type_fault("a number", value);
  return value.get<double>();
}

Result<bool> as_bool(const json& value) {
  if (!value.is_boolean()) return type_fault("a boolean", value);
  return value.get<bool>();
}

Result<std::int64_t> as_integer(const json& value, std::int64_t min,
                                std::int64_t max) {
  // The type fault and the range fault share this expected text.
  const std::string expected = "an integer from " + std::to_string(min) +
                               " to " + std::to_string(max);
  // The lexer gives number_float to anything written with a fraction or an
  // exponent, so "1.0" and "1e0" land here and are refused by type.
  if (!value.is_number_integer()) return type_fault(expected, value);
  bool in_range = false;
  // An unsigned value above the int64 maximum cannot be read as int64, so it is judged out of
  // range without converting it; 18446744073709551615 is refused here.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() >
          static_cast<std::uint64_t>(
              std::numeric_limits<std::int64_t>::max())) {
    in_range = false;
  } else {
    const auto number = value.get<std::int64_t>();
    in_range = number >= min && number <= max;
  }
  if (!in_range) {
    // dump() shows the number as written, e.g. "found 70000".
    return fail(std::string(kInvalidValue) + ": expected " + expected +
                ", found " + value.dump());
  }
  return value.get<std::int64_t>();
}

Result<std::string> read_string(const json& object, std::string_view key) {
  return read_field(object, key, [](const json& v) { return as_string(v); });
}

Result<double> read_number(const json& object, std::string_view key) {
  return read_field(object, key, [](const json& v) { return as_number(v); });
}

Result<bool> read_bool(const json& object, std::string_view key) {
  return read_field(object, key, [](const json& v) { return as_bool(v); });
}

Result<std::int64_t> read_integer(const json& object, std::string_view key,
                                  std::int64_t min, std::int64_t max) {
  return read_field(object, key, [min, max](const json& v) {
    return as_integer(v, min, max);
  });
}

Result<const json*> read_object(const json& object, std::string_view key) {
  // The pointer refers into `object` and stays valid only while `object` does.
  return read_field(object, key, [](const json& v) -> Result<const json*> {
    if (!v.is_object()) return type_fault("an object", v);
    return &v;
  });
}

}  // namespace kestrimo::json
