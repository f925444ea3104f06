/*
 * Checks that decoding a command's arguments text picks the request variant named by `action` and
 * reads that variant's fields, and that each refusal comes back as one argument error with exact
 * wording. Accepted cases go through decode_request_text and are compared as whole Request values
 * and by request_id. Refused cases compare the error string in full. The tables show that decoding
 * does not validate field values and ignores keys it does not use. Duplicate keys and trailing
 * text are refused with the parser's position, and a last test decodes an already parsed JSON
 * object.
 */
#include <string>

#include <gtest/gtest.h>

#include "browser/request.h"

namespace kestrimo::browser {
namespace {

// Splices the request's text in as the value of `request`, so `{"action":"stop"}` becomes
// `{"request":{"action":"stop"}}`; nothing is escaped, so malformed text stays malformed.
std::string arguments_with(const std::string& request) {
  return R"({"request":)" + request + "}";
}

// Every refusal carries this prefix naming the argument and the command, so the cases below spell
// out only the fault.
std::string argument_error(const std::string& fault) {
  return "invalid argument `request` for command `desktop_browser`: " + fault;
}

// The name becomes the gtest parameter suffix through the lambda at the end of each instantiation,
// so it must be a valid test-name identifier.
struct Decoded {
  const char* name;
  std::string arguments;  // the arguments object's text
  Request expected;
};

class DecodeRequestTest : public testing::TestWithParam<Decoded> {};

// Comparing whole Request values catches a wrong alternative even when its fields match;
// request_id is compared too, so the accessor must read the id of whichever alternative was
// decoded.
TEST_P(DecodeRequestTest, SelectsTheVariantAndReadsItsFields) {
  const auto request = decode_request_text(GetParam().arguments);
  // Stops before dereferencing an empty result and prints the decoder's message.
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(*request, GetParam().expected);
  EXPECT_EQ(request_id(*request), request_id(GetParam().expected));
}

// Key order does not matter (Navigate lists `url` first). Numbers may carry a fraction, a sign or
// an exponent (3e2 reads as 300), and integers fill double fields.
INSTANTIATE_TEST_SUITE_P(
    Actions, DecodeRequestTest,
    testing::Values(
        Decoded{"Open",
                arguments_with(R"({"action":"open","id":"browser-a","url":"https://a.test/"})"),
                Open{"browser-a", "https://a.test/"}},
        Decoded{"Navigate",
                arguments_with(R"({"url":"x","id":"browser-b","action":"navigate"})"),
                Navigate{"browser-b", "x"}},
        Decoded{"Bounds",
                arguments_with(R"({"action":"bounds","id":"browser-c","x":1.5,"y":-2,)"
                               R"("width":400,"height":3e2,"viewportWidth":800,"visible":true})"),
                Bounds{"browser-c", 1.5, -2, 400, 300, 800, true}},
        Decoded{"Back", arguments_with(R"({"action":"back","id":"browser-d"})"),
                Back{"browser-d"}},
        Decoded{"Forward", arguments_with(R"({"action":"forward","id":"browser-e"})"),
                Forward{"browser-e"}},
        Decoded{"Reload", arguments_with(R"({"action":"reload","id":"browser-f"})"),
                Reload{"browser-f"}},
        Decoded{"Stop", arguments_with(R"({"action":"stop","id":"browser-g"})"),
                Stop{"browser-g"}},
        Decoded{"Close", arguments_with(R"({"action":"close","id":"browser-h"})"),
                Close{"browser-h"}},
        // Decoding does not apply the rules: the command does, in its order.
        Decoded{"FieldsAreNotValidatedHere",
                arguments_with(R"({"action":"open","id":"","url":"mailto:a@b.c"})"),
                Open{"", "mailto:a@b.c"}},
        Decoded{"OtherVariantsKeysIgnored",
                arguments_with(R"({"action":"bounds","url":"https://a.test/","id":"browser-i",)"
                               R"("x":0,"y":0,"width":0,"height":0,"viewportWidth":0,"visible":false})"),
                Bounds{"browser-i", 0, 0, 0, 0, 0, false}},
        Decoded{"UnknownKeysIgnored",
                arguments_with(R"({"action":"open","visible":"yes","id":"browser-j",)"
                               R"("url":"https://a.test/","extra":{"nested":[null]}})"),
                Open{"browser-j", "https://a.test/"}},
        Decoded{"OtherArgumentsIgnored",
                R"({"unrelated":null,"request":{"action":"stop","id":"browser-k"}})",
                Stop{"browser-k"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused input and the exact error text it must produce.
struct Refused {
  const char* name;
  std::string arguments;
  std::string error;
};

class DecodeRequestRefuses : public testing::TestWithParam<Refused> {};

// The error must match character for character, so rewording any message breaks these cases.
TEST_P(DecodeRequestRefuses, WithTheArgumentError) {
  const auto request = decode_request_text(GetParam().arguments);
  ASSERT_FALSE(request.has_value());
  EXPECT_EQ(request.error(), GetParam().error);
}

// The cases follow the decoder's order of checks. `request` must exist inside an object: a
// top-level array counts as missing. The request must be an object, then `action` must be a string
// among eight lowercase names, matched case-sensitively. Next comes `id`, then the chosen
// variant's fields in declared order, so a bounds request without `x` reports `x` although `y` and
// `visible` have wrong types. Strings are refused where numbers are wanted, and integers where a
// boolean is. Duplicate keys at any level and text after the value are reported with line and
// column.
INSTANTIATE_TEST_SUITE_P(
    Faults, DecodeRequestRefuses,
    testing::Values(
        Refused{"ArgumentMissing", R"({"req":{}})",
                argument_error("the argument is missing")},
        Refused{"ArgumentsNotAnObject", R"([{"action":"stop","id":"browser-a"}])",
                argument_error("the argument is missing")},
        Refused{"ArrayForm", arguments_with(R"(["stop","browser-a"])"),
                argument_error("invalid type: expected an object, found an array")},
        Refused{"RequestNull", arguments_with("null"),
                argument_error("invalid type: expected an object, found null")},
        Refused{"ActionMissing", arguments_with(R"({"id":"browser-a"})"),
                argument_error("missing field `action`")},
        Refused{"ActionNull", arguments_with(R"({"action":null,"id":"browser-a"})"),
                argument_error("invalid type for `action`: expected a string, found null")},
        Refused{"ActionCapitalised", arguments_with(R"({"action":"Open","id":"browser-a","url":"u"})"),
                argument_error("unknown action `Open`, expected one of `open`, `navigate`, "
                               "`bounds`, `back`, `forward`, `reload`, `stop`, `close`")},
        Refused{"ActionUnknown", arguments_with(R"({"action":"resize","id":"browser-a"})"),
                argument_error("unknown action `resize`, expected one of `open`, `navigate`, "
                               "`bounds`, `back`, `forward`, `reload`, `stop`, `close`")},
        Refused{"IdMissing", arguments_with(R"({"action":"close"})"),
                argument_error("missing field `id`")},
        Refused{"IdNumber", arguments_with(R"({"action":"close","id":7})"),
                argument_error("invalid type for `id`: expected a string, found an integer")},
        Refused{"UrlMissing", arguments_with(R"({"action":"open","id":"browser-a"})"),
                argument_error("missing field `url`")},
        Refused{"UrlNull", arguments_with(R"({"action":"navigate","id":"browser-a","url":null})"),
                argument_error("invalid type for `url`: expected a string, found null")},
        Refused{"FirstFaultInFieldOrder",
                arguments_with(R"({"action":"bounds","id":"browser-a","visible":1,"y":"0"})"),
                argument_error("missing field `x`")},
        Refused{"ViewportWidthMissing",
                arguments_with(R"({"action":"bounds","id":"browser-a","x":0,"y":0,"width":1,)"
                               R"("height":1,"visible":true})"),
                argument_error("missing field `viewportWidth`")},
        Refused{"NumberAsString",
                arguments_with(R"({"action":"bounds","id":"browser-a","x":"0","y":0,"width":1,)"
                               R"("height":1,"viewportWidth":1,"visible":true})"),
                argument_error("invalid type for `x`: expected a number, found a string")},
        Refused{"NumberNull",
                arguments_with(R"({"action":"bounds","id":"browser-a","x":0,"y":0,"width":1,)"
                               R"("height":null,"viewportWidth":1,"visible":true})"),
                argument_error("invalid type for `height`: expected a number, found null")},
        Refused{"VisibleAsNumber",
                arguments_with(R"({"action":"bounds","id":"browser-a","x":0,"y":0,"width":1,)"
                               R"("height":1,"viewportWidth":1,"visible":1})"),
                argument_error("invalid type for `visible`: expected a boolean, found an integer")},
        Refused{"VisibleAsString",
                arguments_with(R"({"action":"bounds","id":"browser-a","x":0,"y":0,"width":1,)"
                               R"("height":1,"viewportWidth":1,"visible":"true"})"),
                argument_error("invalid type for `visible`: expected a boolean, found a string")},
        Refused{"FieldRepeated",
                arguments_with(R"({"action":"open","id":"browser-a","url":"a","url":"b"})"),
                argument_error("duplicate key `url` at line 1 column 60")},
        Refused{"ActionRepeated",
                arguments_with(R"({"action":"open","action":"close","id":"browser-a"})"),
                argument_error("duplicate key `action` at line 1 column 36")},
        Refused{"ArgumentRepeated",
                R"({"request":{"action":"stop","id":"browser-a"},"request":{}})",
                argument_error("duplicate key `request` at line 1 column 55")},
        Refused{"TrailingText", arguments_with(R"({"action":"stop","id":"browser-a"})") + "x",
                argument_error("trailing characters after JSON value at line 1 column 47")}),
    [](const auto& info) { return std::string(info.param.name); });

// A caller holding parsed arguments can skip the text step; the result equals a Request built from
// the Navigate alternative.
TEST(DecodeRequestTest, DecodesAnAlreadyParsedArgumentObject) {
  const nlohmann::json arguments = {
      {"request", {{"action", "navigate"}, {"id", "browser-z"}, {"url", "https://z.test/"}}}};
  EXPECT_EQ(decode_request(arguments), Request(Navigate{"browser-z", "https://z.test/"}));
}

}  // namespace
}  // namespace kestrimo::browser
