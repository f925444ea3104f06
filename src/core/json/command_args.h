#pragma once
// The command layer's argument-decoding error, in one wording for every
// command that page scripts can call, and readers for named arguments that
// produce it.
//
// A page's call carries one JSON object of named arguments (read with
// parse_strict). A missing argument, one of the wrong type, or a fault inside
// a structured argument rejects the call with
//   "invalid argument `request` for command `desktop_browser`: missing field `url`"
// which names the command and the argument and then describes the fault.
// These texts are the command layer's own, distinct from the messages of the
// operations behind the commands. Pure; safe on any thread.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace kestrimo::json {

std::string argument_error(std::string_view command, std::string_view argument,
                           std::string_view fault);

// The argument named `key` of `arguments`, or the argument error
// "...: the argument is missing" (also when `arguments` is not an object).
Result<const nlohmann::json*> find_argument(const nlohmann::json& arguments,
                                            std::string_view command,
                                            std::string_view key);

Result<std::string> string_argument(const nlohmann::json& arguments,
                                    std::string_view command,
                                    std::string_view key);
// Any JSON number, an integer included, as a double.
Result<double> number_argument(const nlohmann::json& arguments,
                               std::string_view command, std::string_view key);
Result<bool> bool_argument(const nlohmann::json& arguments,
                           std::string_view command, std::string_view key);

}  // namespace kestrimo::json
