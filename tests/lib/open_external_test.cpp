// The external-link command through the dispatcher with the shell's URL
// opener: only the Feishu authorization entry opens, only for the main
// webview on a product page, as the parser serialises it, and the call is
// answered once the opener has answered.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lib/app.h"
#include "lib/commands.h"
#include "tests/lib/bridge_fixture.h"

namespace kestrimo::lib {
namespace {

using testing::Bridge;
using testing::kProductPage;
using testing::kStartupPage;
using testing::outcome_text;

// 5 + 27 = 32 bytes. ShortHandoff drops the first byte, giving 31, and is refused.
const std::string kHandoff = "Ab0-_" + std::string(27, 'h');    // 32 bytes
const std::string kChallenge = "Zz9_-" + std::string(38, 'c');  // 43 bytes
// The pairs come in the order client, handoff, challenge. Most table rows are built by changing
// one part of this URL.
const std::string kEntry = "https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=" + kHandoff +
                           "&challenge=" + kChallenge;
// kRefused is the answer when the URL is not the entry. kNotMain is the answer when the caller
// test fails, which happens before the URL is looked at.
const std::string kRefused = "rejected: Only the KESTRIMO Feishu authorization entry may open externally";
const std::string kNotMain = "rejected: External links require the main product webview";

// The URL is pasted into the JSON without escaping, so any URL passed in must not contain quotes
// or backslashes.
std::string url_argument(const std::string& url) { return R"({"url": ")" + url + "\"}"; }

// The invocation's page_url is always kProductPage, while caller_page becomes the webview's
// current URL. Rows such as MainOnAnOutsidePage are refused even so, which shows that the
// command's caller test reads the webview's current URL.
struct OpenCase {
  const char* name;
  const char* caller;       // the calling webview's label
  std::string caller_page;  // what that webview shows
  std::string arguments;
  // An empty string is turned into an empty expected list before it is compared with opened_urls.
  std::string opened;   // the URL handed to the opener, or "" for none
  std::string outcome;  // "null" or "rejected: ..."
  friend void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }
};

class OpenExternal : public ::testing::TestWithParam<OpenCase> {};

// Straight to the dispatcher, so that the command's own caller test is what
// decides (the policy in front of it refuses other webviews earlier).
TEST_P(OpenExternal, OpensOnlyTheAuthorizationEntryForTheMainProductWebview) {
  const OpenCase& c = GetParam();
  Bridge bridge{handlers()};
  ASSERT_TRUE(bridge.ready());
  auto caller = bridge.app->memory_webview(c.caller);
  caller->set_current_url(c.caller_page);
  auto page = std::make_shared<shell::memory::PageCall>();
  shell::Invocation invocation{.command = "desktop_open_external",
                               .arguments_json = c.arguments,
                               .webview = caller,
                               .window = caller->window().value_or(nullptr),
                               .page_url = kProductPage,
                               .answer = shell::Answer(page)};
  // desktop_open_external is a table command, so dispatch must take it. A false result would leave
  // the answer unsettled.
  ASSERT_TRUE(dispatch(bridge.app, invocation));
  // A successful open answers only when the opener's callback runs, so without run_pending the
  // accepted rows would still be open.
  bridge.app->run_pending();

  EXPECT_EQ(outcome_text(*page), c.outcome);
  const std::vector<std::string> expected_opened =
      c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened};
  EXPECT_EQ(bridge.app->opened_urls, expected_opened);
}

// Accepted rows show that pair order is free, an explicit port is allowed, and the URL handed to
// the opener is the parser's form: scheme and host in lower case, the dot segment removed, %41
// kept. Refused rows each change one thing: the scheme, a trailing slash, an empty fragment, a
// fourth pair, or a 31-byte handoff. A relative reference fails while parsing and returns the
// parser's own text.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenExternal,
    ::testing::Values(
        OpenCase{"Entry", "main", kProductPage, url_argument(kEntry), kEntry, "null"},
        OpenCase{"FromTheStartupPage", "main", kStartupPage, url_argument(kEntry), kEntry, "null"},
        OpenCase{"PairsInAnotherOrder", "main", kProductPage,
                 url_argument("https://auth.kestrimo.com/auth/feishu/start?challenge=" + kChallenge +
                              "&handoff=" + kHandoff + "&client=desktop"),
                 "https://auth.kestrimo.com/auth/feishu/start?challenge=" + kChallenge + "&handoff=" + kHandoff +
                     "&client=desktop",
                 "null"},
        OpenCase{"ExplicitPort", "main", kProductPage,
                 url_argument("https://auth.kestrimo.com:8443/auth/feishu/start?client=desktop&handoff=" + kHandoff +
                              "&challenge=" + kChallenge),
                 "https://auth.kestrimo.com:8443/auth/feishu/start?client=desktop&handoff=" + kHandoff +
                     "&challenge=" + kChallenge,
                 "null"},
        // What opens is the parser's serialisation, not the page's text.
        OpenCase{"OpenedAsSerialised", "main", kProductPage,
                 url_argument("HTTPS://AUTH.Kestrimo.COM/auth/x/../feishu/start?client=desktop&handoff=%41" +
                              kHandoff.substr(1) + "&challenge=" + kChallenge),
                 "https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=%41" + kHandoff.substr(1) +
                     "&challenge=" + kChallenge,
                 "null"},
        OpenCase{"Http", "main", kProductPage, url_argument("http" + kEntry.substr(5)), "", kRefused},
        OpenCase{"TrailingSlash", "main", kProductPage,
                 url_argument("https://auth.kestrimo.com/auth/feishu/start/?client=desktop&handoff=" + kHandoff +
                              "&challenge=" + kChallenge),
                 "", kRefused},
        OpenCase{"EmptyFragment", "main", kProductPage, url_argument(kEntry + "#"), "", kRefused},
        OpenCase{"FourthPair", "main", kProductPage, url_argument(kEntry + "&next=1"), "", kRefused},
        OpenCase{"ShortHandoff", "main", kProductPage,
                 url_argument("https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=" +
                              kHandoff.substr(1) + "&challenge=" + kChallenge),
                 "", kRefused},
        OpenCase{"RelativeReference", "main", kProductPage,
                 url_argument("/auth/feishu/start?client=desktop&handoff=" + kHandoff + "&challenge=" + kChallenge),
                 "", "rejected: relative URL without a base"},
        OpenCase{"UrlNotAString", "main", kProductPage, R"({"url": 7})", "",
                 "rejected: invalid argument `url` for command `desktop_open_external`: invalid type: expected a "
                 "string, found an integer"},
        OpenCase{"UrlMissing", "main", kProductPage, R"({"href": "x"})", "",
                 "rejected: invalid argument `url` for command `desktop_open_external`: the argument is missing"},
        OpenCase{"FromTheBrowserView", "browser-docs", kProductPage, url_argument(kEntry), "", kNotMain},
        OpenCase{"MainOnAnOutsidePage", "main", "https://example.com/", url_argument(kEntry), "", kNotMain},
        OpenCase{"MainOnLocalhost", "main", "http://localhost:49152/", url_argument(kEntry), "", kNotMain},
        // The caller test comes before the URL is even parsed.
        OpenCase{"MainOnAnOutsidePageWithABadUrl", "main", "https://example.com/", url_argument("/relative"), "",
                 kNotMain}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the table, these calls go through the bridge with the policy in front and come from the
// main webview.
class OpenExternalThroughTheBridge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bridge.ready()); }
  Bridge bridge{handlers()};
};

TEST_F(OpenExternalThroughTheBridge, AnswersOnceTheOpenerHasAnswered) {
  // The opener gets the URL during the call itself, but the answer waits for its one pending
  // callback.
  auto call = bridge.call("desktop_open_external", url_argument(kEntry));
  EXPECT_EQ(bridge.app->opened_urls, std::vector<std::string>{kEntry});
  EXPECT_FALSE(call->settled());
  EXPECT_EQ(bridge.app->run_pending(), 1);
  EXPECT_EQ(outcome_text(*call), "null");
}

TEST_F(OpenExternalThroughTheBridge, TheOpenersFailureIsTheAnswer) {
  // The opener's error text is passed back as the rejection.
  bridge.app->errors["open_url"] = "no default browser";
  auto call = bridge.call("desktop_open_external", url_argument(kEntry));
  bridge.app->run_pending();
  EXPECT_EQ(outcome_text(*call), "rejected: no default browser");
}

TEST_F(OpenExternalThroughTheBridge, AnUnreadableCallerUrlGivesTheShellsText) {
  // Reading the caller's URL fails before the opener is reached. The call settles at once with the
  // shell's text, and nothing is opened.
  bridge.main_webview().errors["url"] = "the webview has been closed";
  auto call = bridge.call("desktop_open_external", url_argument(kEntry));
  EXPECT_EQ(outcome_text(*call), "rejected: the webview has been closed");
  EXPECT_TRUE(bridge.app->opened_urls.empty());
}

}  // namespace
}  // namespace kestrimo::lib
