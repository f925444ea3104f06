// The urlparse tool's request reading, which the conformance and Node
// comparison tests rely on to see inputs exactly as JavaScript does.

#include <string>

#include <gtest/gtest.h>

#include "tools/urlparse/url_json_lines.h"

namespace kestrimo::urlparse {
namespace {

TEST(UrlJsonLines, LoneSurrogateEscapesBecomeReplacementCharacters) {
  const struct {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"("a\uD800b")", R"("a\uFFFDb")"},
      {R"("\uDFFF")", R"("\uFFFD")"},
      {R"("\uD800\u0041")", R"("\uFFFD\u0041")"},
      {R"("\uD83D\uDCA9")", R"("\uD83D\uDCA9")"},       // a valid pair is kept
      {R"("\ud83d\udca9\udca9")", R"("\ud83d\udca9\uFFFD")"},
      {R"("\\uD800")", R"("\\uD800")"},                 // an escaped backslash, then text
      {R"(["\"\uD800", "\uDC00"])", R"(["\"\uFFFD", "\uFFFD"])"},
      {R"({"k": 1} \uD800)", R"({"k": 1} \uD800)"},     // outside strings nothing changes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_lone_surrogate_escapes(c.json), c.expected) << c.json;
  }
}

TEST(UrlJsonLines, ReadsBothRequestForms) {
  const Result<Request> plain = read_request(R"("http://a/")");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->input, "http://a/");
  EXPECT_EQ(plain->base, std::nullopt);

  const Result<Request> with_base = read_request(R"(["x", "http://a/"])");
  ASSERT_TRUE(with_base);
  EXPECT_EQ(with_base->base, std::optional<std::string>("http://a/"));

  const Result<Request> null_base = read_request(R"(["http://a/", null])");
  ASSERT_TRUE(null_base);
  EXPECT_EQ(null_base->base, std::nullopt);

  const Result<Request> lone = read_request(R"("http://a/\uD800")");
  ASSERT_TRUE(lone);
  EXPECT_EQ(lone->input, "http://a/\xEF\xBF\xBD");

  const Result<Request> raw_bytes = read_request("\"http://a/\xFF\"");
  ASSERT_TRUE(raw_bytes);
  EXPECT_EQ(raw_bytes->input, "http://a/\xEF\xBF\xBD");

  for (const char* bad : {"", "42", R"(["only one"])", R"(["a", 1])", R"("unterminated)"}) {
    EXPECT_FALSE(read_request(bad)) << bad;
  }
}

TEST(UrlJsonLines, DescribesComponentsOrTheFailure) {
  const nlohmann::ordered_json parsed =
      describe(parse_request(Request{"../b?c#d", "http://u:p@h:81/a/x"}));
  EXPECT_EQ(parsed.dump(),
            R"({"href":"http://u:p@h:81/b?c#d","protocol":"http:","username":"u","password":"p",)"
            R"("host":"h:81","hostname":"h","port":"81","pathname":"/b","search":"?c","hash":"#d",)"
            R"("origin":"http://h:81"})");
  EXPECT_EQ(describe(parse_request(Request{"x", "no base"})).dump(),
            R"({"failure":"relative URL without a base"})");
}

}  // namespace
}  // namespace kestrimo::urlparse
