// libFuzzer target for the command arguments: the argument text a page
// sends with a command, read with the strict reader and then decoded key by
// key as the command table does.
//
// For each command and argument key, decoding succeeds exactly when the
// argument object holds the key with the one JSON type the command takes,
// the decoded value is the one in the object (an integer read as a number
// keeps its value), and every rejection is the command layer's argument
// error for that command and key, in valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/command_args.h"
#include "core/json/reader.h"
#include "core/text/utf8.h"

namespace {

using namespace kestrimo;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

enum class Kind { kString, kNumber, kBool, kAny };

struct Argument {
  std::string_view command;
  std::string_view key;
  Kind kind;
};

// The command table's arguments.
constexpr Argument kArguments[] = {
    {"desktop_begin_resize", "edge", Kind::kString},
    {"desktop_browser", "request", Kind::kAny},
    {"desktop_open_external", "url", Kind::kString},
    {"desktop_set_sidebar_appearance", "dark", Kind::kBool},
    {"desktop_sync_traffic_lights", "x", Kind::kNumber},
    {"desktop_sync_traffic_lights", "y", Kind::kNumber},
    {"desktop_sync_traffic_lights", "spacing", Kind::kNumber},
};

void require_argument_error(const std::string& error, const Argument& argument) {
  require(text::is_valid_utf8(error));
  require(error.starts_with(json::argument_error(argument.command, argument.key, "")));
}

template <class Value>
void check_decoded(const Result<Value>& decoded, const nlohmann::json* present, bool right_type,
                   const Argument& argument) {
  require(decoded.has_value() == (present != nullptr && right_type));
  if (decoded) {
    require(*decoded == present->get<Value>());
  } else {
    require_argument_error(decoded.error(), argument);
  }
}

void check_argument(const nlohmann::json& arguments, const Argument& argument) {
  const nlohmann::json* present = nullptr;
  if (arguments.is_object()) {
    const auto found = arguments.find(argument.key);
    if (found != arguments.end()) present = &*found;
  }

  const auto found = json::find_argument(arguments, argument.command, argument.key);
  require(found.has_value() == (present != nullptr));
  if (found) {
    require(*found == present);
  } else {
    require(found.error() ==
            json::argument_error(argument.command, argument.key, "the argument is missing"));
  }

  switch (argument.kind) {
    case Kind::kString:
      check_decoded(json::string_argument(arguments, argument.command, argument.key), present,
                    present != nullptr && present->is_string(), argument);
      break;
    case Kind::kNumber:
      check_decoded(json::number_argument(arguments, argument.command, argument.key), present,
                    present != nullptr && present->is_number(), argument);
      break;
    case Kind::kBool:
      check_decoded(json::bool_argument(arguments, argument.command, argument.key), present,
                    present != nullptr && present->is_boolean(), argument);
      break;
    case Kind::kAny:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto arguments = json::parse_strict(text);
  if (!arguments) return 0;
  for (const Argument& argument : kArguments) check_argument(*arguments, argument);
  // A key that the page chose: the first one of the object, read as each type.
  if (arguments->is_object() && !arguments->empty()) {
    const std::string key = arguments->begin().key();
    for (const Kind kind : {Kind::kString, Kind::kNumber, Kind::kBool}) {
      check_argument(*arguments, Argument{"desktop_browser", key, kind});
    }
  }
  return 0;
}
