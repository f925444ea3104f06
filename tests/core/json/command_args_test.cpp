/*
 * Covers the command argument readers. Each reader takes the argument object, the command name and
 * the argument name, and returns either the typed value or an error. The error text comes from
 * argument_error, which names the argument, then the command, then the fault. The tests pin down
 * what counts as missing and what counts as a wrong type.
 */
#include "core/json/command_args.h"

#include <gtest/gtest.h>

namespace kestrimo::json {
namespace {

using nlohmann::json;

TEST(CommandArgsTest, ErrorNamesArgumentCommandAndFault) {
  EXPECT_EQ(argument_error("desktop_browser", "request", "missing field `url`"),
            "invalid argument `request` for command `desktop_browser`: "
            "missing field `url`");
}

// The integer 28 comes back as the double 28.0, and the null-valued "extra" key is never looked
// at.
TEST(CommandArgsTest, ReadsTypedArgumentsAndIgnoresExtraKeys) {
  const json args = {{"x", 28}, {"dark", true}, {"url", "https://a.test/"},
                     {"extra", nullptr}};
  EXPECT_EQ(number_argument(args, "desktop_sync_traffic_lights", "x"), 28.0);
  EXPECT_EQ(bool_argument(args, "desktop_set_sidebar_appearance", "dark"), true);
  EXPECT_EQ(string_argument(args, "desktop_open_external", "url"),
            std::string("https://a.test/"));
}

// The string "true" is not converted to a boolean. A null "x" counts as the wrong type, not as
// missing, while a non-object (an empty array) makes every argument missing.
TEST(CommandArgsTest, MissingAndMistypedArgumentsAreArgumentErrors) {
  const json args = {{"dark", "true"}, {"x", nullptr}};
  EXPECT_EQ(number_argument(args, "desktop_sync_traffic_lights", "spacing"),
            fail("invalid argument `spacing` for command "
                 "`desktop_sync_traffic_lights`: the argument is missing"));
  EXPECT_EQ(bool_argument(args, "desktop_set_sidebar_appearance", "dark"),
            fail("invalid argument `dark` for command "
                 "`desktop_set_sidebar_appearance`: invalid type: expected a "
                 "boolean, found a string"));
  EXPECT_EQ(number_argument(args, "desktop_sync_traffic_lights", "x"),
            fail("invalid argument `x` for command "
                 "`desktop_sync_traffic_lights`: invalid type: expected a "
                 "number, found null"));
  EXPECT_EQ(string_argument(json::array(), "desktop_open_external", "url"),
            fail("invalid argument `url` for command `desktop_open_external`: "
                 "the argument is missing"));
}

}  // namespace
}  // namespace kestrimo::json
