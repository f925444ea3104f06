/*
 * Checks quote, which turns bytes into one JSON string, and write, which turns a value into
 * compact text with object keys sorted by unsigned byte order. Ill-formed UTF-8 is replaced rather
 * than refused, so output still reads back through parse_strict. The last test checks that a
 * written value reads back equal to the original.
 */
#include "core/json/writer.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/json/reader.h"

namespace kestrimo::json {
namespace {

using nlohmann::json;

struct Quoted {
  const char* name;
  std::string text;
  std::string json;
};

class QuoteTest : public testing::TestWithParam<Quoted> {};

TEST_P(QuoteTest, WritesOneJsonString) {
  EXPECT_EQ(quote(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Escaping, QuoteTest,
    testing::Values(
        Quoted{"Empty", "", R"("")"},
        Quoted{"QuotationMarkAndReverseSolidus", R"(say "a\b")", R"("say \"a\\b\"")"},
        Quoted{"ShortEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        Quoted{"OtherControlCharacters", std::string("\0\x01\x0B\x1B\x1F", 5),
               R"("\u0000\u0001\u000b\u001b\u001f")"},
        Quoted{"SolidusAndDelAsTheyAre", "a/b\x7F", "\"a/b\x7F\""},
        Quoted{"NonAsciiAsItIs", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
               "\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\""},
        Quoted{"LineAndParagraphSeparatorsAsTheyAre", "\xE2\x80\xA8\xE2\x80\xA9",
               "\"\xE2\x80\xA8\xE2\x80\xA9\""},
        Quoted{"StrayByteReplaced", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
        Quoted{"TruncatedSequenceIsOneReplacement", "\xF0\x9F\x98!",
               "\"\xEF\xBF\xBD!\""},
        Quoted{"OverlongFormIsTwoReplacements", "\xC0\xAF",
               "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Quoted{"EncodedSurrogateIsThreeReplacements", "\xED\xA0\x80",
               "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Quoted{"AboveU10FFFFReplaced", "\xF4\x90\x80\x80",
               "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        Quoted{"LastScalarValueKept", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTest, OrdersKeysByUnsignedBytes) {
  // A signed comparison would put the non-ASCII keys (lead bytes >= 0x80)
  // before "A".
  json value = json::object();
  // Byte order puts the empty key first, upper case before lower case, "ab" between "a" and "b",
  // and every key from 0x7F upward after "~".
  for (const char* key : {"\xF0\x9F\x98\x80", "\xC3\xA9", "\xC3\xA4", "\x7F",
                          "~", "z", "b", "a", "Z", "A", "", "ab"}) {
    value[key] = 0;
  }
  EXPECT_EQ(write(value),
            "{\"\":0,\"A\":0,\"Z\":0,\"a\":0,\"ab\":0,\"b\":0,\"z\":0,\"~\":0,"
            "\"\x7F\":0,\"\xC3\xA4\":0,\"\xC3\xA9\":0,\"\xF0\x9F\x98\x80\":0}");
}

TEST(WriteTest, BrowserEventDetailsAreCompactAndSorted) {
  // The order of keys in the initializer does not matter: the output has no spaces and its keys
  // are sorted.
  const json load = {{"url", "https://example.com/"}, {"loading", true},
                     {"id", "browser-1"}};
  EXPECT_EQ(write(load),
            R"({"id":"browser-1","loading":true,"url":"https://example.com/"})");
  const json tab = {{"newTab", "https://a.test/"}, {"id", "browser-x"}};
  EXPECT_EQ(write(tab), R"({"id":"browser-x","newTab":"https://a.test/"})");
}

TEST(WriteTest, WritesEveryKindOfValue) {
  const json value = {
      {"list", {nullptr, false, true, -3, 0.5, 1e300,
                std::numeric_limits<std::uint64_t>::max()}},
      {"nested", {{"k", json::array()}, {"e", json::object()}}},
      {"text", "line\nbreak"}};
  // Empty containers are written as {} and [], a large double in exponent form with a sign
  // (1e+300), and the largest 64-bit unsigned integer exactly.
  EXPECT_EQ(write(value),
            R"({"list":[null,false,true,-3,0.5,1e+300,18446744073709551615],)"
            R"("nested":{"e":{},"k":[]},"text":"line\nbreak"})");
}

TEST(WriteTest, NonFiniteNumbersBecomeNull) {
  // JSON has no literal for NaN or the infinities, so each becomes null rather than invalid text.
  const json value = {std::nan(""), std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity()};
  EXPECT_EQ(write(value), "[null,null,null]");
}

TEST(WriteTest, InvalidUtf8InKeysAndValuesStillGivesReadableJson) {
  const json value = {{"k\xFF", "v\xC3"}};
  const std::string text = write(value);
  // The key's stray byte and the value's incomplete lead byte both become replacement sequences,
  // and the result still passes parse_strict.
  EXPECT_EQ(text, "{\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
  EXPECT_TRUE(parse_strict(text).has_value());
}

TEST(WriteTest, WhatItWritesReadsBackUnchanged) {
  const json value = {
      {"all controls", std::string("\0\x01\x1F\"\\/", 6)},
      {"\xE2\x80\xA8", {1, 2.25, "\xF0\x9F\x98\x80"}},
      {"deep", {{"a", {{"b", {{"c", nullptr}}}}}}}};
  // All text here is valid UTF-8 and 2.25 is exact in binary, so writing and then parsing must
  // give a value equal to the original, including the NUL and other escaped control characters.
  const auto read = parse_strict(write(value));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, value);
}

}  // namespace
}  // namespace kestrimo::json
