// parse_form_urlencoded: how a query splits into name/value pairs.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/url/url.h"

namespace kestrimo::url {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct FormCase {
  const char* input;
  Pairs expected;
};

TEST(FormUrlencoded, SplitsAndDecodes) {
  const FormCase cases[] = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"&&a=1&&&b=&", {{"a", "1"}, {"b", ""}}},         // empty sequences are skipped
      {"flag", {{"flag", ""}}},                          // no '=': empty value
      {"=v", {{"", "v"}}},
      {"a==b=c", {{"a", "=b=c"}}},                       // split at the first '=' only
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},             // repeats kept, in order
      {"a+b=c+d", {{"a b", "c d"}}},                     // '+' is a space
      {"%2B=%20%26", {{"+", " &"}}},                     // decoded after splitting
      {"a=%zz%4&b=%", {{"a", "%zz%4"}, {"b", "%"}}},     // malformed escapes stay
      {"a=b;c=d", {{"a", "b;c=d"}}},                     // ';' is not a separator
      {"name=%C3%A9t%C3%A9", {{"name", "\xC3\xA9t\xC3\xA9"}}},
      {"a=%FF%C3", {{"a", "\xEF\xBF\xBD\xEF\xBF\xBD"}}}, // invalid UTF-8 -> U+FFFD
      {"a=%EF%BB%BFx", {{"a", "\xEF\xBB\xBFx"}}},        // a byte order mark is kept
      {"\xFF=1", {{"\xEF\xBF\xBD", "1"}}},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(std::string("input \"") + c.input + "\"");
    EXPECT_EQ(parse_form_urlencoded(c.input), c.expected);
  }
}

TEST(FormUrlencoded, ReadsTheQueryOfAParsedUrl) {
  // The authorization entry's checks split a parsed URL's query this way:
  // percent-encoded characters in values come back decoded.
  const Result<Url> url = parse("https://auth.example/start?client=desk&handoff=ab%2Dcd&challenge=x_y");
  ASSERT_TRUE(url);
  EXPECT_EQ(parse_form_urlencoded(url->query().value()),
            (Pairs{{"client", "desk"}, {"handoff", "ab-cd"}, {"challenge", "x_y"}}));
}

}  // namespace
}  // namespace kestrimo::url
