/*
 * Checks parse_strict against texts it must accept and texts it must refuse. Each accepted text is
 * parsed and written back through write, so every case pins both what was read and its compact
 * form. Each refused text must come back as an error whose message matches exactly, or only at its
 * start when `prefix` is set, and is valid UTF-8. Positions in messages are a 1-based line and a
 * byte column.
 */
#include "core/json/reader.h"

#include <string>

#include <gtest/gtest.h>

#include "core/text/utf8.h"
#include "core/json/writer.h"

namespace kestrimo::json {
namespace {

// One accepted case; `name` becomes the test's name through the lambda passed to the
// instantiation.
struct Accepted {
  const char* name;
  std::string text;
  std::string compact;  // the value written back
};

class ParseStrictAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ParseStrictAccepts, ReadsTheValue) {
  const auto parsed = parse_strict(GetParam().text);
  // The message streamed after an assertion is built only when the assertion fails, so
  // parsed.error() is read only when there is an error to read.
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // Comparing written text rather than values also checks that number kinds and key order survive
  // the round trip.
  EXPECT_EQ(write(*parsed), GetParam().compact);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseStrictAccepts,
    testing::Values(
        Accepted{"WhiteSpaceAround", " \t\r\n{\"version\":1}\n\r\t ",
                 R"({"version":1})"},
        Accepted{"SameKeyInSiblingObjects", R"([{"a":1},{"a":2}])",
                 R"([{"a":1},{"a":2}])"},
        Accepted{"SameKeyAtTwoDepths", R"({"a":{"a":{"a":null}}})",
                 R"({"a":{"a":{"a":null}}})"},
        Accepted{"NumbersKeepTheirKind", "[1,1.0,1e0,-0,18446744073709551615]",
                 "[1,1.0,1.0,0,18446744073709551615]"},
        Accepted{"EscapesDecoded", R"(["\u00e9\ud83d\ude00\/\u0000"])",
                 std::string("[\"\xC3\xA9\xF0\x9F\x98\x80/\\u0000\"]")},
        Accepted{"DeepestAllowedNesting",
                 std::string(kMaxNestingDepth, '[') +
                     std::string(kMaxNestingDepth, ']'),
                 std::string(kMaxNestingDepth, '[') +
                     std::string(kMaxNestingDepth, ']')}),
    [](const auto& info) { return std::string(info.param.name); });

// One refused case; `prefix` defaults to false, so the whole message is matched unless a case opts
// out.
struct Refused {
  const char* name;
  std::string text;
  std::string error;  // the whole text, or its start when `prefix` is set
  bool prefix = false;
};

class ParseStrictRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ParseStrictRefuses, ExplainsWhatAndWhere) {
  const auto parsed = parse_strict(GetParam().text);
  // The streamed write(*parsed) runs only when this assertion fails, that is, when a value was
  // parsed, so it shows what was wrongly accepted.
  ASSERT_FALSE(parsed.has_value()) << write(*parsed);
  // Prefix cases pin only the leading words of the message, while the others pin the whole text
  // including its position.
  if (GetParam().prefix) {
    EXPECT_TRUE(parsed.error().starts_with(GetParam().error)) << parsed.error();
  } else {
    EXPECT_EQ(parsed.error(), GetParam().error);
  }
  // The message may quote input, and this check ensures that invalid bytes from the text are not
  // copied into it raw.
  EXPECT_TRUE(text::is_valid_utf8(parsed.error())) << parsed.error();
}

INSTANTIATE_TEST_SUITE_P(
    DuplicateKeys, ParseStrictRefuses,
    testing::Values(
        Refused{"TopLevel", R"({"url":"a","url":"b"})",
                "duplicate key `url` at line 1 column 16"},
        Refused{"InNestedObject", R"({"a":{"b":1,"c":2,"b":3}})",
                "duplicate key `b` at line 1 column 21"},
        Refused{"InObjectInsideArray", "[1,\n {\"x\":[],\"x\":{}}]",
                "duplicate key `x` at line 2 column 12"},
        Refused{"SpelledWithAnEscape", R"({"url":1,"\u0075rl":2})",
                "duplicate key `url` at line 1 column 19"},
        Refused{"EvenWithEqualValues", R"({"v":1,"v":1})",
                "duplicate key `v` at line 1 column 10"}),
    [](const auto& info) { return std::string(info.param.name); });

// The column is the first byte after the value and its white space, so the x in "{} x" is byte 4.
// A NUL gets its own message, and form feed and comments count as trailing text, not white space.
INSTANTIATE_TEST_SUITE_P(
    TrailingText, ParseStrictRefuses,
    testing::Values(
        Refused{"Letter", "{} x", "trailing characters after JSON value at line 1 column 4"},
        Refused{"SecondObject", "{}{}", "trailing characters after JSON value at line 1 column 3"},
        Refused{"ExtraBrace", "{\"a\":1}\n}", "trailing characters after JSON value at line 2 column 1"},
        Refused{"SecondNumber", "1 2", "trailing characters after JSON value at line 1 column 3"},
        Refused{"NulThenGarbage", std::string("{}\0x", 4),
                "unexpected NUL byte at line 1 column 3"},
        Refused{"FormFeedIsNotWhiteSpace", "{}\f",
                "trailing characters after JSON value at line 1 column 3"},
        Refused{"Comment", "{} // done", "trailing characters after JSON value at line 1 column 4"}),
    [](const auto& info) { return std::string(info.param.name); });

// With kMaxNestingDepth + 1 brackets, the error lands on the first bracket past the limit. The
// expected text spells out 128 and column 129, so it holds only while kMaxNestingDepth is 128.
// 1e400 is reported at its last digit, column 6, and a NUL inside a string at its own byte, column
// 4.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseStrictRefuses,
    testing::Values(
        Refused{"Empty", "", "syntax error while parsing value - unexpected end of input", true},
        Refused{"HalfWritten", R"({"version":1,"ur)", "syntax error while parsing object key", true},
        Refused{"NulInString", std::string("[\"a\0\"]", 6),
                "unexpected NUL byte at line 1 column 4"},
        Refused{"ByteOrderMark", "\xEF\xBB\xBF{}", "unexpected byte order mark at line 1 column 1"},
        Refused{"InvalidUtf8InString", "{\"url\":\"\xFF\"}", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte", true},
        Refused{"OverlongUtf8", "[\"\xC0\xAF\"]", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte", true},
        Refused{"InvalidUtf8OutsideString", "[\xE9]", "syntax error while parsing value - invalid literal", true},
        Refused{"LoneSurrogateEscape", R"(["\ud800"])", "syntax error while parsing value - invalid string: surrogate", true},
        Refused{"RawControlCharacter", "[\"a\tb\"]", "syntax error while parsing value - invalid string: control character", true},
        Refused{"LeadingComment", "/* c */ {}", "syntax error while parsing value - invalid literal", true},
        Refused{"SingleQuotes", "{'a':1}", "syntax error while parsing object key", true},
        Refused{"TrailingComma", "[1,]", "syntax error while parsing value - unexpected ']'", true},
        Refused{"NumberTooLarge", "[1e400]", "number overflow parsing '1e400' at line 1 column 6"},
        Refused{"TooDeep", std::string(kMaxNestingDepth + 1, '[') +
                               std::string(kMaxNestingDepth + 1, ']'),
                "nesting deeper than 128 levels at line 1 column 129"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseStrictTest, QuotesOnlyTheEndOfALongBadToken) {
  // The bad byte follows the bracket, the quote and 100000 letters, which puts it at byte column
  // 100003.
  const std::string text = "[\"" + std::string(100000, 'a') + "\xFF\"]";
  const auto parsed = parse_strict(text);
  ASSERT_FALSE(parsed.has_value());
  // Rather than the whole token, the message quotes a leading marker, only the last 31 letters and
  // the bad byte replaced, which keeps the message short and valid UTF-8.
  EXPECT_EQ(parsed.error(),
            "syntax error while parsing value - invalid string: ill-formed "
            "UTF-8 byte; last read: '\xE2\x80\xA6" +
                std::string(31, 'a') + "\xEF\xBF\xBD' at line 1 column 100003");
}

}  // namespace
}  // namespace kestrimo::json
