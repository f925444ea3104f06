/*
 * Checks parse_authorization_entry against tables of URLs. Each case's text is parsed, and the
 * result is compared with the expected outcome: the href it yields on success, or the error on
 * failure. The entry and query helpers build the accepted form from defaults, so each case changes
 * one part: scheme, host, credentials, path, fragment, the three query pairs, or a token's length
 * and characters. Accepted cases show what gets normalised (host case, dot segments, an explicit
 * port kept, pair order kept). Every rejected URL gets one refusal message, except a text the URL
 * parser cannot read, which gets the parser's own error.
 */
#include "external_url/entry_rule.h"

#include <string>

#include <gtest/gtest.h>

namespace kestrimo::external_url {
namespace {

// URL-safe base64 tokens of the shortest allowed lengths, using every kind
// of allowed character.
const std::string kHandoff = "Ab0-_" + std::string(27, 'h');    // 32 bytes
// "Zz9_-" plus 38 'c' is 43 characters, the shortest challenge accepted; Challenge42 is refused.
const std::string kChallenge = "Zz9_-" + std::string(38, 'c');  // 43 bytes

// Puts the query after the origin and the entry path, so a case that varies only the origin passes
// the second argument and keeps the path and query valid.
std::string entry(const std::string& query, const std::string& origin =
                                                "https://auth.kestrimo.com") {
  return origin + "/auth/feishu/start" + query;
}

// Builds the three pairs in the accepted order; a case passes its own token to test one length or
// alphabet while the other token stays valid.
std::string query(const std::string& handoff = kHandoff,
                  const std::string& challenge = kChallenge) {
  return "?client=desktop&handoff=" + handoff + "&challenge=" + challenge;
}

// The one message for every refused URL that still parses, so a rejected case matches only when
// the rule itself refused it.
constexpr const char* kRefused =
    "Only the KESTRIMO Feishu authorization entry may open externally";

struct EntryCase {
  const char* name;
  std::string text;
  Result<std::string> outcome;  // href opened, or the failure
};

class EntryRuleTest : public testing::TestWithParam<EntryCase> {};

TEST_P(EntryRuleTest, OpensOnlyTheAuthorizationEntry) {
  // Turning success into the href means accepted cases also check the normalised text, e.g.
  // HostInCapitals expects the lower-case origin back.
  const auto parsed = parse_authorization_entry(GetParam().text);
  const Result<std::string> outcome =
      parsed ? Result<std::string>(parsed->href())
             : Result<std::string>(fail(parsed.error()));
  EXPECT_EQ(outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, EntryRuleTest,
    testing::Values(
        EntryCase{"Entry", entry(query()), entry(query())},
        EntryCase{"PairsInAnotherOrder",
                  entry("?challenge=" + kChallenge + "&client=desktop&handoff=" + kHandoff),
                  entry("?challenge=" + kChallenge + "&client=desktop&handoff=" + kHandoff)},
        EntryCase{"ExplicitPort", entry(query(), "https://auth.kestrimo.com:8443"),
                  entry(query(), "https://auth.kestrimo.com:8443")},
        EntryCase{"HostInCapitals", entry(query(), "HTTPS://AUTH.Kestrimo.COM"),
                  entry(query())},
        EntryCase{"DotSegmentsNormalised",
                  "https://auth.kestrimo.com/auth/x/../feishu/./start" + query(),
                  entry(query())},
        EntryCase{"Http", entry(query(), "http://auth.kestrimo.com"), fail(kRefused)},
        EntryCase{"OtherHost", entry(query(), "https://kestrimo.com"), fail(kRefused)},
        EntryCase{"LookalikeHost", entry(query(), "https://auth.kestrimo.com.evil.test"),
                  fail(kRefused)},
        EntryCase{"UserName", entry(query(), "https://me@auth.kestrimo.com"), fail(kRefused)},
        EntryCase{"Password", entry(query(), "https://:pw@auth.kestrimo.com"), fail(kRefused)},
        EntryCase{"TrailingSlash", "https://auth.kestrimo.com/auth/feishu/start/" + query(),
                  fail(kRefused)},
        EntryCase{"PathInOtherCase", "https://auth.kestrimo.com/auth/Feishu/start" + query(),
                  fail(kRefused)},
        EntryCase{"PathPercentEncoded", "https://auth.kestrimo.com/auth/feishu/%73tart" + query(),
                  fail(kRefused)},
        EntryCase{"EmptyFragment", entry(query()) + "#", fail(kRefused)},
        EntryCase{"Fragment", entry(query()) + "#x", fail(kRefused)},
        EntryCase{"NoQuery", entry(""), fail(kRefused)},
        EntryCase{"EmptyQuery", entry("?"), fail(kRefused)},
        EntryCase{"FourthPair", entry(query() + "&state=1"), fail(kRefused)},
        EntryCase{"FourthPairWithEmptyName", entry(query() + "&=1"), fail(kRefused)},
        EntryCase{"SecondClient", entry(query() + "&client=desktop"), fail(kRefused)},
        EntryCase{"ClientMissing", entry("?handoff=" + kHandoff + "&challenge=" + kChallenge),
                  fail(kRefused)},
        EntryCase{"ChallengeMissing", entry("?client=desktop&handoff=" + kHandoff),
                  fail(kRefused)},
        EntryCase{"HandoffMissing", entry("?client=desktop&challenge=" + kChallenge),
                  fail(kRefused)},
        EntryCase{"OtherClient", entry("?client=Desktop&handoff=" + kHandoff + "&challenge=" +
                                       kChallenge),
                  fail(kRefused)},
        EntryCase{"NameCaseMatters", entry("?Client=desktop&handoff=" + kHandoff +
                                           "&challenge=" + kChallenge),
                  fail(kRefused)}),
    [](const auto& info) { return std::string(info.param.name); });

// Both tokens allow at most 128 decoded bytes. EncodedLengthIsNotDecodedLength sends eleven "%41":
// 33 characters of text, but 11 bytes once decoded, which is below 32, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Tokens, EntryRuleTest,
    testing::Values(
        EntryCase{"Handoff128", entry(query(std::string(128, 'h'))),
                  entry(query(std::string(128, 'h')))},
        EntryCase{"Challenge128", entry(query(kHandoff, std::string(128, 'c'))),
                  entry(query(kHandoff, std::string(128, 'c')))},
        EntryCase{"Handoff31", entry(query(std::string(31, 'h'))), fail(kRefused)},
        EntryCase{"Handoff129", entry(query(std::string(129, 'h'))), fail(kRefused)},
        EntryCase{"Challenge42", entry(query(kHandoff, std::string(42, 'c'))), fail(kRefused)},
        EntryCase{"Challenge129", entry(query(kHandoff, std::string(129, 'c'))),
                  fail(kRefused)},
        EntryCase{"HandoffWithPadding", entry(query(kHandoff.substr(1) + "=")), fail(kRefused)},
        EntryCase{"HandoffWithDot", entry(query(kHandoff.substr(1) + ".")), fail(kRefused)},
        // '+' reads as a space, "%2B" as '+': neither is in the alphabet.
        EntryCase{"HandoffWithPlus", entry(query(kHandoff.substr(1) + "+")), fail(kRefused)},
        EntryCase{"HandoffWithEncodedPlus", entry(query(kHandoff.substr(1) + "%2B")),
                  fail(kRefused)},
        EntryCase{"HandoffWithEncodedNonAscii", entry(query(kHandoff.substr(2) + "%C3%A9")),
                  fail(kRefused)},
        // Lengths count decoded bytes: "%41" is one byte, 'A'.
        EntryCase{"PercentEncodedAllowedCharacters",
                  entry("?cl%69ent=desktop&handoff=%41" + kHandoff.substr(1) + "&challenge=" +
                        kChallenge),
                  entry("?cl%69ent=desktop&handoff=%41" + kHandoff.substr(1) + "&challenge=" +
                        kChallenge)},
        EntryCase{"EncodedLengthIsNotDecodedLength",
                  entry(query("%41%41%41%41%41%41%41%41%41%41%41")), fail(kRefused)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EntryRuleTest, RelativeReferenceGivesTheParsersMessage) {
  for (const std::string& text : {"auth/feishu/start" + query(), "/auth/feishu/start" + query(),
                                 std::string("https://")}) {
    const auto parsed = url::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parse_authorization_entry(text), fail(parsed.error())) << text;
    // Without this check the comparison above could not tell the two failure paths apart, because
    // the parser's message might equal the refusal.
    EXPECT_NE(parsed.error(), kRefused);
  }
}

}  // namespace
}  // namespace kestrimo::external_url
