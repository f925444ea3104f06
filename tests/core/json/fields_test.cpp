/*
 * Tests the field readers on objects parsed with parse_strict. Each reader looks up one key and
 * returns a Result. On failure the text is "missing field" when the key is absent. Otherwise it
 * reads "invalid type" or "invalid value" and names the field, what was expected and what was
 * found. read_integer also takes a range, shown here with the 0 to 255 version field.
 */
#include "core/json/fields.h"

#include <string>

#include <gtest/gtest.h>

#include "core/json/reader.h"

namespace kestrimo::json {
namespace {

// A parse failure is recorded and replaced by an empty object, so the reads that follow report
// missing fields instead of failing on a bad value.
nlohmann::json object_from(const std::string& text) {
  auto parsed = parse_strict(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(nlohmann::json::object());
}

// `version` of the ready file: a plain integer from 0 to 255.
struct VersionCase {
  const char* name;
  const char* value;  // JSON text of the field's value; nullptr: absent
  Result<std::int64_t> expected;
};

class ReadIntegerTest : public testing::TestWithParam<VersionCase> {};

// A null `value` builds {"other":1}, so the key is absent rather than null; otherwise the value
// text is spliced as {"version":<value>}.
TEST_P(ReadIntegerTest, AcceptsOnlyPlainIntegersInRange) {
  const std::string text = GetParam().value == nullptr
                               ? R"({"other":1})"
                               : std::string(R"({"version":)") +
                                     GetParam().value + "}";
  EXPECT_EQ(read_integer(object_from(text), "version", 0, 255),
            GetParam().expected);
}

// From the rows: -0 reads as 0. 1.0 and 1e0 are floats and fail as a wrong type, even though their
// value is whole. Integers outside 0 to 255 fail as a wrong value, and the error quotes the number
// exactly. That holds even for 18446744073709551615, which does not fit a signed 64-bit integer. A
// string or null is a wrong type, and an absent key is a missing field.
INSTANTIATE_TEST_SUITE_P(
    Version, ReadIntegerTest,
    testing::Values(
        VersionCase{"One", "1", 1},
        VersionCase{"Zero", "0", 0},
        VersionCase{"NegativeZero", "-0", 0},
        VersionCase{"Largest", "255", 255},
        VersionCase{"WithFraction", "1.0",
                    fail("invalid type for `version`: expected an integer from 0 to 255, found a float")},
        VersionCase{"WithExponent", "1e0",
                    fail("invalid type for `version`: expected an integer from 0 to 255, found a float")},
        VersionCase{"AboveRange", "256",
                    fail("invalid value for `version`: expected an integer from 0 to 255, found 256")},
        VersionCase{"BelowRange", "-1",
                    fail("invalid value for `version`: expected an integer from 0 to 255, found -1")},
        VersionCase{"BeyondSigned64Bits", "18446744073709551615",
                    fail("invalid value for `version`: expected an integer from 0 to 255, found 18446744073709551615")},
        VersionCase{"AsString", R"("1")",
                    fail("invalid type for `version`: expected an integer from 0 to 255, found a string")},
        VersionCase{"Null", "null",
                    fail("invalid type for `version`: expected an integer from 0 to 255, found null")},
        VersionCase{"Missing", nullptr, fail("missing field `version`")}),
    [](const auto& info) { return std::string(info.param.name); });

// read_number turns every numeric kind into a double: an integer, a negative fraction, an exponent
// form (1e2 gives 100.0) and even the largest unsigned 64-bit integer.
TEST(ReadFieldsTest, NumbersAcceptIntegersAndFractions) {
  const auto object = object_from(R"({"x":28,"y":-0.5,"z":1e2,"big":18446744073709551615})");
  EXPECT_EQ(read_number(object, "x"), 28.0);
  EXPECT_EQ(read_number(object, "y"), -0.5);
  EXPECT_EQ(read_number(object, "z"), 100.0);
  EXPECT_EQ(read_number(object, "big"), 18446744073709551615.0);
}

// No reader converts between types: the string "true" is not a boolean and the integer 1 is
// neither a string nor a boolean. The errors call whole numbers "an integer", not "a number".
TEST(ReadFieldsTest, EachReaderTakesOnlyItsOwnType) {
  const auto object = object_from(
      R"({"s":"text","n":1,"b":true,"o":{},"a":[],"nil":null,"bs":"true"})");
  EXPECT_EQ(read_string(object, "s"), std::string("text"));
  EXPECT_EQ(read_bool(object, "b"), true);
  EXPECT_EQ(read_string(object, "n"),
            fail("invalid type for `n`: expected a string, found an integer"));
  EXPECT_EQ(read_number(object, "s"),
            fail("invalid type for `s`: expected a number, found a string"));
  EXPECT_EQ(read_bool(object, "bs"),
            fail("invalid type for `bs`: expected a boolean, found a string"));
  EXPECT_EQ(read_bool(object, "n"),
            fail("invalid type for `n`: expected a boolean, found an integer"));
  EXPECT_EQ(read_object(object, "a"),
            fail("invalid type for `a`: expected an object, found an array"));
  ASSERT_TRUE(read_object(object, "o").has_value());
  // read_object gives access to the nested value through ->, and the check is that what it points
  // to is the {} object.
  EXPECT_TRUE((*read_object(object, "o"))->is_object());
}

TEST(ReadFieldsTest, NullIsNotAValueOfAnyField) {
  const auto object = object_from(R"({"nil":null})");
  EXPECT_EQ(read_string(object, "nil"),
            fail("invalid type for `nil`: expected a string, found null"));
  EXPECT_EQ(read_number(object, "nil"),
            fail("invalid type for `nil`: expected a number, found null"));
  EXPECT_EQ(read_bool(object, "nil"),
            fail("invalid type for `nil`: expected a boolean, found null"));
  EXPECT_EQ(read_object(object, "nil"),
            fail("invalid type for `nil`: expected an object, found null"));
}

// Key lookup has no case folding and no trimming, so neither "URL" nor "url " stands in for "url".
TEST(ReadFieldsTest, KeysMatchExactlyCaseIncluded) {
  const auto object = object_from(R"({"URL":"a","url ":"b"})");
  EXPECT_EQ(read_string(object, "url"), fail("missing field `url`"));
}

TEST(ReadFieldsTest, ExpectObjectNamesWhatWasFound) {
  EXPECT_TRUE(expect_object(nlohmann::json::object()).has_value());
  EXPECT_EQ(expect_object(nlohmann::json::array()),
            fail("invalid type: expected an object, found an array"));
  EXPECT_EQ(expect_object(nlohmann::json(1.5)),
            fail("invalid type: expected an object, found a float"));
}

}  // namespace
}  // namespace kestrimo::json
