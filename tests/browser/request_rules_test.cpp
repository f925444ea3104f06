/*
 * Pins down three checks a browser command applies to decoded fields. The first is the identity
 * rule for a browser id. The second parses a URL and keeps only http and https without
 * credentials. The third turns a Bounds request into Show, Hide or a failure. Each rule is a
 * parameterised table whose case names state the rule, and refusals are compared as exact fail
 * results. When the URL parser itself rejects the text, its own message is expected to pass
 * through unchanged.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "browser/request.h"

namespace kestrimo::browser {
namespace {

struct IdentityCase {
  const char* name;
  std::string id;
  bool valid;
};

class IdentityRuleTest : public testing::TestWithParam<IdentityCase> {};

// Every refused identity yields the same message whatever the reason, so the cases differ only in
// `valid`.
TEST_P(IdentityRuleTest, AcceptsOnlyPrefixedAsciiIdentities) {
  const Status checked = check_identity(GetParam().id);
  if (GetParam().valid) {
    EXPECT_TRUE(checked.has_value()) << checked.error();
  } else {
    EXPECT_EQ(checked, fail("Invalid browser identity"));
  }
}

// An identity is `browser-` in exactly that case, then ASCII letters, digits or hyphens, at most
// 100 bytes in all: 8 + 92 = 100 passes and 8 + 93 = 101 fails. The Nul case builds a 10-byte
// string, so the check must use the string's full length rather than stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Identities, IdentityRuleTest,
    testing::Values(
        IdentityCase{"PrefixAlone", "browser-", true},
        IdentityCase{"MixedCaseDigitsHyphens", "browser-Tab-01-aZ--9", true},
        IdentityCase{"HundredBytes", "browser-" + std::string(92, 'x'), true},
        IdentityCase{"SevenBytes", "browser", false},
        IdentityCase{"Empty", "", false},
        IdentityCase{"CapitalisedPrefix", "Browser-1", false},
        IdentityCase{"OtherPrefix", "browsers-1", false},
        IdentityCase{"MainWebview", "main", false},
        IdentityCase{"UnderscoreAfterPrefix", "browser-a_b", false},
        IdentityCase{"HundredAndOneBytes", "browser-" + std::string(93, 'x'), false},
        IdentityCase{"AccentedLetter", "browser-caf\xC3\xA9", false},
        IdentityCase{"Space", "browser-a b", false},
        IdentityCase{"Dot", "browser-a.b", false},
        IdentityCase{"Nul", std::string("browser-a\0", 10), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A null href means the text must be refused with the destination message.
struct DestinationCase {
  const char* name;
  const char* text;
  const char* href;  // the normalised result; nullptr when refused
};

class DestinationRuleTest : public testing::TestWithParam<DestinationCase> {};

// Accepted URLs are compared by their normalised href, and allowed_url must agree that the parsed
// value is allowed.
TEST_P(DestinationRuleTest, AllowsOnlyHttpAndHttpsWithoutCredentials) {
  const auto destination = parse_url(GetParam().text);
  if (GetParam().href != nullptr) {
    ASSERT_TRUE(destination.has_value()) << destination.error();
    EXPECT_EQ(destination->href(), GetParam().href);
    EXPECT_TRUE(allowed_url(*destination));
  } else {
    EXPECT_EQ(destination,
              fail("Only HTTP(S) browser destinations are supported"));
  }
}

// Normalising lowercases the scheme and host and turns an empty path into "/". Any scheme other
// than http and https is refused, and so is any user name or password, even an empty one.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DestinationRuleTest,
    testing::Values(
        DestinationCase{"Https", "https://example.com/a?b#c", "https://example.com/a?b#c"},
        DestinationCase{"Http", "http://127.0.0.1:3000", "http://127.0.0.1:3000/"},
        DestinationCase{"CapitalisedScheme", "HTTPS://Example.COM", "https://example.com/"},
        DestinationCase{"Mailto", "mailto:someone@example.com", nullptr},
        DestinationCase{"File", "file:///etc/passwd", nullptr},
        DestinationCase{"Ftp", "ftp://example.com/", nullptr},
        DestinationCase{"AboutBlank", "about:blank", nullptr},
        DestinationCase{"JavaScript", "javascript:alert(1)", nullptr},
        DestinationCase{"Data", "data:text/html,hi", nullptr},
        DestinationCase{"UserName", "https://user@example.com/", nullptr},
        DestinationCase{"UserNameEmptyPassword", "https://user:@example.com/", nullptr},
        DestinationCase{"PasswordOnly", "https://:secret@example.com/", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Text the parser cannot read at all gives the parser's own error wrapped in fail, not the
// destination message. Here that is a missing scheme, a relative path, an empty string, a space in
// the host, or a port above 65535.
TEST(DestinationRuleTest, UnparsableTextGivesTheParsersMessage) {
  for (const char* text : {"example.com/path", "/relative", "", "https://exa mple.com/",
                           "http://127.0.0.1:99999/"}) {
    const auto parsed = url::parse(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parse_url(text), fail(parsed.error())) << text;
  }
}

struct BoundsCase {
  const char* name;
  Bounds bounds;
  Result<BoundsEffect> expected;
};

// Builds a Bounds for a fixed valid id, visible unless told otherwise, so each case lists only its
// numbers.
Bounds shown(double x, double y, double width, double height,
             double viewport_width, bool visible = true) {
  return Bounds{"browser-a", x, y, width, height, viewport_width, visible};
}

// Non-finite values must be refused outright; NaN in particular compares false against any range,
// so a range test alone would not catch it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class BoundsRuleTest : public testing::TestWithParam<BoundsCase> {};

TEST_P(BoundsRuleTest, ChecksRectangleThenViewport) {
  EXPECT_EQ(check_bounds(GetParam().bounds), GetParam().expected);
}

const auto kBadBounds = fail("Invalid browser bounds");
const auto kBadViewport = fail("Invalid browser viewport");

INSTANTIATE_TEST_SUITE_P(
    Rectangles, BoundsRuleTest,
    testing::Values(
        BoundsCase{"Shown", shown(100, 50, 400, 300, 800), BoundsEffect::Show},
        BoundsCase{"XAtLimit", shown(32768, 0, 1, 1, 1), BoundsEffect::Show},
        BoundsCase{"AllAtLimit", shown(32768, 32768, 32768, 32768, 1), BoundsEffect::Show},
        BoundsCase{"XJustAboveLimit", shown(32768.5, 0, 1, 1, 1), kBadBounds},
        BoundsCase{"XMinusHalf", shown(-0.5, 0, 1, 1, 1), kBadBounds},
        BoundsCase{"XNegativeZero", shown(-0.0, 0, 1, 1, 1), BoundsEffect::Show},
        BoundsCase{"YNaN", shown(0, kNaN, 1, 1, 1), kBadBounds},
        BoundsCase{"WidthInfinite", shown(0, 0, kInf, 1, 1), kBadBounds},
        BoundsCase{"HeightNegative", shown(0, 0, 1, -1, 1), kBadBounds},
        BoundsCase{"HeightAboveLimit", shown(0, 0, 1, 32769, 1), kBadBounds},
        // The rectangle is checked even when the view is to be hidden.
        BoundsCase{"BadRectangleWhileHidden", shown(-1, 0, 0, 0, 0, false), kBadBounds},
        BoundsCase{"BadRectangleBeatsBadViewport", shown(0, 0, 1, kNaN, 0), kBadBounds},
        BoundsCase{"InvisibleIgnoresViewport", shown(0, 0, 10, 10, 0, false), BoundsEffect::Hide},
        BoundsCase{"VisibleZeroViewport", shown(0, 0, 10, 10, 0), kBadViewport},
        BoundsCase{"WidthBelowOneHides", shown(0, 0, 0.5, 10, 0), BoundsEffect::Hide},
        BoundsCase{"HeightBelowOneHides", shown(0, 0, 10, 0.999, kNaN), BoundsEffect::Hide},
        BoundsCase{"SizeOneShows", shown(0, 0, 1, 1, 0.001), BoundsEffect::Show},
        BoundsCase{"NegativeViewport", shown(0, 0, 1, 1, -800), kBadViewport},
        BoundsCase{"NaNViewport", shown(0, 0, 1, 1, kNaN), kBadViewport},
        BoundsCase{"InfiniteViewport", shown(0, 0, 1, 1, kInf), kBadViewport},
        BoundsCase{"HugeViewport", shown(0, 0, 1, 1, 1e308), BoundsEffect::Show}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::browser
