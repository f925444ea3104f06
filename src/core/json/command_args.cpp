/*
 * Each typed reader looks up the named argument with find_argument and then runs a converter from
 * fields. Both failure paths end in argument_error's wording, with the converter's fault text,
 * such as "invalid type: expected a string, found null", as the tail.
 */
#include "core/json/command_args.h"

#include "core/json/fields.h"

namespace kestrimo::json {
namespace {

// The return type follows the converter. A missing-argument error is already fully worded, so it
// passes through unchanged, and only conversion faults are wrapped.
template <class Convert>
auto read_argument(const nlohmann::json& arguments, std::string_view command,
                   std::string_view key, Convert convert)
    -> decltype(convert(arguments)) {
  auto value = find_argument(arguments, command, key);
  if (!value) return fail(std::move(value.error()));
  auto converted = convert(**value);
  if (!converted) return fail(argument_error(command, key, converted.error()));
  return converted;
}

}  // namespace

// argument_error("open", "url", "the argument is missing") gives "invalid argument `url` for
// command `open`: the argument is missing".
std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view fault) {
  std::string message = "invalid argument `";
  message.append(argument);
  message.append("` for command `");
  message.append(command);
  message.append("`: ");
  message.append(fault);
  return message;
}

Result<const nlohmann::json*> find_argument(const nlohmann::json& arguments,
                                            std::string_view command,
                                            std::string_view key) {
  // Arguments that are not an object, such as null or an array, report every key as missing rather
  // than giving a type fault.
  if (arguments.is_object()) {
    const auto found = arguments.find(key);
    if (found != arguments.end()) return &*found;
  }
  return fail(argument_error(command, key, "the argument is missing"));
}

Result<std::string> string_argument(const nlohmann::json& arguments,
                                    std::string_view command,
                                    std::string_view key) {
  return read_argument(arguments, command, key,
                       [](const nlohmann::json& v) { return as_string(v); });
}

Result<double> number_argument(const nlohmann::json& arguments,
                               std::string_view command, std::string_view key) {
  return read_argument(arguments, command, key,
                       [](const nlohmann::json& v) { return as_number(v); });
}

Result<bool> bool_argument(const nlohmann::json& arguments,
                           std::string_view command, std::string_view key) {
  return read_argument(arguments, command, key,
                       [](const nlohmann::json& v) { return as_bool(v); });
}

}  // namespace kestrimo::json
