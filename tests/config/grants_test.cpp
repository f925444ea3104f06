// Which pages each grant covers, and which permission a page in which window
// holds through them.
#include <gtest/gtest.h>

#include <string>

#include "config/app_config.h"

namespace kestrimo::config {
namespace {

// A URL that fails to parse records a test failure and yields a default Url, so the case goes on
// and reports its own mismatch.
url::Url parsed(const std::string& text) {
  auto url = url::parse(text);
  EXPECT_TRUE(url) << text;
  return url ? *url : url::Url{};
}

struct PageCase {
  const char* name;
  const char* url;
  bool embedded;  // in PageSet::EmbeddedPages
  bool product;   // in PageSet::LoopbackHttpAndEmbedded
};

class PageSetTest : public testing::TestWithParam<PageCase> {};

// Every row is checked against both page sets at once, so one table fixes both the embedded set
// and the wider loopback set.
TEST_P(PageSetTest, CoversExactlyItsPages) {
  const auto& c = GetParam();
  const url::Url page = parsed(c.url);
  EXPECT_EQ(page_set_contains(PageSet::EmbeddedPages, page), c.embedded) << c.url;
  EXPECT_EQ(page_set_contains(PageSet::LoopbackHttpAndEmbedded, page), c.product) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageSetTest,
    testing::Values(
        PageCase{"StartPage", "kestrimo-app://kestrimo.invalid/index.html", true, true},
        PageCase{"EmbeddedWithQuery", "kestrimo-app://kestrimo.invalid/index.html?x=1#top", true, true},
        PageCase{"EmbeddedSchemeOtherHost", "kestrimo-app://other/index.html", false, false},
        PageCase{"EmbeddedHostOverHttp", "http://app/index.html", false, false},
        PageCase{"DeepLinkScheme", "kestrimo://app/index.html", false, false},
        PageCase{"LoopbackAnyPort", "http://127.0.0.1:49152/tasks?id=3#x", false, true},
        PageCase{"LoopbackDefaultPort", "http://127.0.0.1/", false, true},
        PageCase{"LoopbackOtherIpv4Notation", "http://0x7f.1:8080/", false, true},
        PageCase{"LoopbackWithUserInfo", "http://user:pw@127.0.0.1:3000/", false, true},
        PageCase{"Https", "https://127.0.0.1:3000/", false, false},
        PageCase{"Localhost", "http://localhost:3000/", false, false},
        PageCase{"OtherLoopbackAddress", "http://127.0.0.2:3000/", false, false},
        PageCase{"Ipv6Loopback", "http://[::1]:3000/", false, false},
        PageCase{"LookalikeHost", "http://127.0.0.1.example.com/", false, false},
        PageCase{"Blank", "about:blank", false, false},
        PageCase{"Data", "data:text/html,<p>x</p>", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PermissionCase {
  const char* name;
  const char* window;
  const char* url;
  std::string_view permission;
  bool permitted;
};

class PermissionTest : public testing::TestWithParam<PermissionCase> {};

// is_permitted takes the window label as well as the URL, so the same page can hold a permission
// in "main" and not in "other".
TEST_P(PermissionTest, FollowsTheGrants) {
  const auto& c = GetParam();
  EXPECT_EQ(is_permitted(app_config(), c.window, parsed(c.url), c.permission), c.permitted);
}

// From the rows: start-dragging and set-zoom hold on both main-window pages, the loopback product
// page and the embedded startup page. The desktop-browser permission is granted to the loopback
// page over http but not over https. Only the startup page holds the shell defaults. Neither the
// opener, a deny- name nor an empty permission is ever granted.
INSTANTIATE_TEST_SUITE_P(
    Grants, PermissionTest,
    testing::Values(
        PermissionCase{"ProductPageMayDragAndToggleMaximize", "main", "http://127.0.0.1:4000/",
                       kStartDraggingPermission, true},
        PermissionCase{"StartupPageMayDragAndToggleMaximize", "main", "kestrimo-app://kestrimo.invalid/index.html",
                       kStartDraggingPermission, true},
        PermissionCase{"LocalhostMayNotStartDragging", "main", "http://localhost:4000/",
                       kStartDraggingPermission, false},
        PermissionCase{"OtherWindowMayNotStartDragging", "other", "http://127.0.0.1:4000/",
                       kStartDraggingPermission, false},
        PermissionCase{"ProductPageMayCallBrowser", "main", "http://127.0.0.1:4000/",
                       "allow-desktop-browser", true},
        PermissionCase{"HttpsMayNotCallBrowser", "main", "https://127.0.0.1:4000/",
                       "allow-desktop-browser", false},
        // A drag region's double-click maximize travels with start-dragging
        // on both pages; no grant lists a separate toggle permission, which
        // no command asks for.
        PermissionCase{"NoPageHoldsASeparateMaximizeToggle", "main",
                       "kestrimo-app://kestrimo.invalid/index.html",
                       "core:window:allow-toggle-maximize", false},
        PermissionCase{"ProductPageMaySetZoom", "main", "http://127.0.0.1:4000/",
                       kSetZoomPermission, true},
        PermissionCase{"StartupPageMaySetZoom", "main", "kestrimo-app://kestrimo.invalid/index.html",
                       kSetZoomPermission, true},
        PermissionCase{"OtherLoopbackMayNotSetZoom", "main", "http://127.0.0.2:4000/",
                       kSetZoomPermission, false},
        PermissionCase{"StartupPageHoldsTheShellDefaults", "main",
                       "kestrimo-app://kestrimo.invalid/index.html", "core:window:default", true},
        PermissionCase{"ProductPageHasNoShellDefaults", "main", "http://127.0.0.1:4000/",
                       "core:window:default", false},
        PermissionCase{"NoPageMayUseTheUrlOpener", "main", "http://127.0.0.1:4000/",
                       "opener:default", false},
        PermissionCase{"NoDenyPermissionIsGranted", "main", "http://127.0.0.1:4000/",
                       "deny-desktop-browser", false},
        PermissionCase{"EmptySlotsGrantNothing", "main", "http://127.0.0.1:4000/", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// is_covered asks only whether some grant applies to this window and page, with no permission
// named; it must agree with the window and page rules in the tables above.
TEST(Coverage, AGrantCoversOnlyItsOwnWindowsPages) {
  EXPECT_TRUE(is_covered(app_config(), "main", parsed("http://127.0.0.1:4000/")));
  EXPECT_TRUE(is_covered(app_config(), "main", parsed("kestrimo-app://kestrimo.invalid/index.html")));
  EXPECT_FALSE(is_covered(app_config(), "other", parsed("http://127.0.0.1:4000/")));
  EXPECT_FALSE(is_covered(app_config(), "main", parsed("http://localhost:4000/")));
  EXPECT_FALSE(is_covered(app_config(), "main", parsed("https://127.0.0.1/")));
}

}  // namespace
}  // namespace kestrimo::config
