// Decoding the synchronous commands' argument objects: keys in the table's
// order, strict JSON, numbers as doubles, exact edge names, booleans only
// from JSON booleans, extra keys ignored.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <type_traits>

#include "core/json/command_args.h"
#include "lib/command_arguments.h"

namespace kestrimo::lib {
namespace {

using desktop_chrome::Edge;

// One row: the command name, the raw argument text, and the expected result, which is either a
// decoded argument struct or an error Result.
struct DecodeCase {
  const char* name;
  const char* command;
  const char* arguments;
  Result<CommandArguments> decoded;
  friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

// Wraps the shared argument error message in fail, so the expected value compares equal to what
// decode_arguments returns.
tl::unexpected<std::string> argument_error(const char* command, const char* key, const char* fault) {
  return fail(json::argument_error(command, key, fault));
}

// The command names used by the table, one per kind of argument object.
constexpr const char* kTraffic = "desktop_sync_traffic_lights";
constexpr const char* kResize = "desktop_begin_resize";
constexpr const char* kSidebar = "desktop_set_sidebar_appearance";
constexpr const char* kExternal = "desktop_open_external";
constexpr const char* kDrag = "shell_start_dragging";
constexpr const char* kZoom = "shell_set_zoom";

// A readable form, for the failure messages.
std::string describe(const Result<CommandArguments>& result) {
  if (!result) return "error: " + result.error();
  return std::visit(
      [](const auto& arguments) {
        using T = std::decay_t<decltype(arguments)>;
        if constexpr (std::is_same_v<T, BeginResizeArguments>) {
          return "edge " + std::string(desktop_chrome::edge_name(arguments.edge));
        } else if constexpr (std::is_same_v<T, OpenExternalArguments>) {
          return "url " + arguments.url;
        } else if constexpr (std::is_same_v<T, SidebarAppearanceArguments>) {
          return std::string("dark ") + (arguments.dark ? "true" : "false");
        } else if constexpr (std::is_same_v<T, TrafficLightArguments>) {
          // std::to_string prints doubles with six decimals, so 28 shows as 28.000000.
          return "x " + std::to_string(arguments.x) + " y " + std::to_string(arguments.y) + " spacing " +
                 std::to_string(arguments.spacing);
        } else if constexpr (std::is_same_v<T, StartDraggingArguments>) {
          return std::string("toggle maximize ") + (arguments.toggle_maximize ? "true" : "false");
        } else {
          return "factor " + std::to_string(arguments.factor);
        }
      },
      *result);
}

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, FollowsTheTable) {
  const auto decoded = decode_arguments(GetParam().command, GetParam().arguments);
  // Errors compare as exact text, so each message in the table must match word for word.
  EXPECT_EQ(decoded, GetParam().decoded) << describe(decoded) << "\n  expected " << describe(GetParam().decoded);
}

// In the traffic-light rows, keys are read as x, y, spacing, and the first failing one is reported
// wherever it sits in the text. Integers and exponents become doubles (1e1 gives 10), a non-object
// reports the first key missing, and a repeated key is refused with the reader's position. Edge
// names are case-sensitive, booleans come only from JSON true and false, the URL text is not
// checked, toggleMaximize defaults to false, and zoom takes 0.5 to 2.0 inclusive, for label main
// only.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    testing::Values(
        DecodeCase{"IntegerIsADouble", kTraffic, R"({"x": 28, "y": 22.5, "spacing": 23})",
                   TrafficLightArguments{28.0, 22.5, 23.0}},
        DecodeCase{"ExtraKeysAreIgnored", kTraffic, R"({"spacing": 1e1, "extra": [1], "y": 2, "x": 3})",
                   TrafficLightArguments{3, 2, 10}},
        DecodeCase{"MissingSpacingIsNamed", kTraffic, R"({"x": 28, "y": 22})",
                   argument_error(kTraffic, "spacing", "the argument is missing")},
        DecodeCase{"FirstKeyInTableOrderWins", kTraffic, R"({"spacing": "wide", "y": null})",
                   argument_error(kTraffic, "x", "the argument is missing")},
        DecodeCase{"YBeforeSpacing", kTraffic, R"({"x": 1, "spacing": "wide", "y": null})",
                   argument_error(kTraffic, "y", "invalid type: expected a number, found null")},
        DecodeCase{"NumberAsString", kTraffic, R"({"x": "28", "y": 22, "spacing": 23})",
                   argument_error(kTraffic, "x", "invalid type: expected a number, found a string")},
        DecodeCase{"NotAnObject", kTraffic, "[28, 22, 23]", argument_error(kTraffic, "x", "the argument is missing")},
        DecodeCase{"RepeatedKeyIsRefusedByTheReader", kTraffic, R"({"x": 1, "x": 2, "y": 2, "spacing": 3})",
                   argument_error(kTraffic, "x", "duplicate key `x` at line 1 column 12")},
        DecodeCase{"Edge", kResize, R"({"edge": "SouthWest"})", BeginResizeArguments{Edge::SouthWest}},
        DecodeCase{"EdgeInLowerCase", kResize, R"({"edge": "north"})",
                   argument_error(kResize, "edge",
                                  "expected one of North, South, East, West, NorthEast, NorthWest, SouthEast, "
                                  "SouthWest, found \"north\"")},
        DecodeCase{"EdgeAsNumber", kResize, R"({"edge": 1})",
                   argument_error(kResize, "edge", "invalid type: expected a string, found an integer")},
        DecodeCase{"Dark", kSidebar, R"({"dark": false})", SidebarAppearanceArguments{false}},
        DecodeCase{"DarkAsString", kSidebar, R"({"dark": "true"})",
                   argument_error(kSidebar, "dark", "invalid type: expected a boolean, found a string")},
        DecodeCase{"DarkAsNumber", kSidebar, R"({"dark": 1})",
                   argument_error(kSidebar, "dark", "invalid type: expected a boolean, found an integer")},
        DecodeCase{"Url", kExternal, R"({"url": "not even a url"})", OpenExternalArguments{"not even a url"}},
        DecodeCase{"UrlAsObject", kExternal, R"({"url": {}})",
                   argument_error(kExternal, "url", "invalid type: expected a string, found an object")},
        DecodeCase{"DragWithoutArguments", kDrag, "{}", StartDraggingArguments{false}},
        DecodeCase{"DoublePressToggles", kDrag, R"({"toggleMaximize": true})", StartDraggingArguments{true}},
        DecodeCase{"ToggleAsString", kDrag, R"({"toggleMaximize": "yes"})",
                   argument_error(kDrag, "toggleMaximize", "invalid type: expected a boolean, found a string")},
        DecodeCase{"ZoomAtTheLowEnd", kZoom, R"({"label": "main", "value": 0.5})", SetZoomArguments{0.5}},
        DecodeCase{"ZoomAtTheHighEnd", kZoom, R"({"label": "main", "value": 2})", SetZoomArguments{2.0}},
        DecodeCase{"ZoomTooSmall", kZoom, R"({"label": "main", "value": 0.49})",
                   argument_error(kZoom, "value", "expected a number from 0.5 to 2.0, found 0.49")},
        DecodeCase{"ZoomTooLarge", kZoom, R"({"label": "main", "value": 2.01})",
                   argument_error(kZoom, "value", "expected a number from 0.5 to 2.0, found 2.01")},
        DecodeCase{"ZoomMissing", kZoom, R"({"label": "main"})", argument_error(kZoom, "value", "the argument is missing")},
        DecodeCase{"ZoomOfAnotherWebview", kZoom, R"({"label": "browser-x", "value": 1})",
                   argument_error(kZoom, "label", "expected \"main\", found \"browser-x\"")}),
    [](const auto& info) { return std::string(info.param.name); });

// All eight names decode and map back to the same text through edge_name. Near misses fail: empty,
// all upper case, a trailing space, a lower-case e in Northeast, a nonexistent compound, and lower
// case.
TEST(Decode, EveryEdgeNameAndNoOther) {
  for (const char* name : {"North", "South", "East", "West", "NorthEast", "NorthWest", "SouthEast", "SouthWest"}) {
    auto decoded = decode_arguments(kResize, std::string(R"({"edge": ")") + name + "\"}");
    ASSERT_TRUE(decoded) << name << ": " << decoded.error();
    EXPECT_EQ(desktop_chrome::edge_name(std::get<BeginResizeArguments>(*decoded).edge), name);
  }
  for (const char* name : {"", "NORTH", "North ", "Northeast", "NorthSouth", "north"}) {
    EXPECT_FALSE(decode_arguments(kResize, std::string(R"({"edge": ")") + name + "\"}")) << name;
  }
}

// Malformed JSON is reported against the command's first key, dark. Only the prefix is checked,
// since the rest is the reader's own wording.
TEST(Decode, UnreadableTextIsAnArgumentErrorOfTheFirstKey) {
  auto decoded = decode_arguments(kSidebar, R"({"dark": tru})");
  ASSERT_FALSE(decoded);
  EXPECT_TRUE(decoded.error().starts_with("invalid argument `dark` for command `desktop_set_sidebar_appearance`: "))
      << decoded.error();
}

}  // namespace
}  // namespace kestrimo::lib
