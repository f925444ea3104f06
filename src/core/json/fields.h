#pragma once
// Typed readers for the fields of a decoded JSON object, shared by every
// decoder of outside input (the ready descriptor, command arguments, browser
// requests). They accept exactly one JSON type per field and never null.
//
// Error texts name the key and the fault:
//   "missing field `url`"
//   "invalid type for `url`: expected a string, found null"
//   "invalid value for `version`: expected an integer from 0 to 255, found 256"
// The object should come from parse_strict, which has already refused
// repeated keys (a decoded object cannot hold a key twice). Reading from a
// value that is not an object reports every field as missing; decoders call
// expect_object first. Pure; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace kestrimo::json {

// How a value is named in error texts: "null", "a boolean", "an integer",
// "a float", "a string", "an array", "an object".
std::string_view describe_type(const nlohmann::json& value);

// Success when `value` is an object; otherwise
// "invalid type: expected an object, found an array".
Status expect_object(const nlohmann::json& value);

Result<std::string> read_string(const nlohmann::json& object,
                                std::string_view key);
// Any JSON number, integral or not, as a double.
Result<double> read_number(const nlohmann::json& object, std::string_view key);
Result<bool> read_bool(const nlohmann::json& object, std::string_view key);
// An integer written without fraction or exponent ("1", not "1.0" or
// "1e0"), within [min, max].
Result<std::int64_t> read_integer(const nlohmann::json& object,
                                  std::string_view key, std::int64_t min,
                                  std::int64_t max);
// An object-valued field, returned by reference into `object`.
Result<const nlohmann::json*> read_object(const nlohmann::json& object,
                                          std::string_view key);

// The value converters behind the readers, for values that are not fields
// (command arguments). Error texts are the fault alone:
// "invalid type: expected a string, found null".
Result<std::string> as_string(const nlohmann::json& value);
Result<double> as_number(const nlohmann::json& value);
Result<bool> as_bool(const nlohmann::json& value);
Result<std::int64_t> as_integer(const nlohmann::json& value, std::int64_t min,
                                std::int64_t max);

}  // namespace kestrimo::json
