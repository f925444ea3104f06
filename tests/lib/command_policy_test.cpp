// Who may call what over the command bridge: every command and built-in from
// every kind of caller. A refused call never reaches the handler behind the
// policy, and a caller that is not the main product page learns nothing,
// not even which names are commands.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "lib/app.h"
#include "lib/command_policy.h"
#include "tests/lib/bridge_fixture.h"

namespace kestrimo::lib {
namespace {

using testing::Bridge;
using testing::kProductPage;
using testing::kStartupPage;
using testing::outcome_text;

struct CommandCase {
  const char* command;
  const char* arguments;
};

// Every command the application knows, with arguments that decode, and two
// names it does not know.
const std::vector<CommandCase> kKnownCommands = {
    {"desktop_begin_resize", R"({"edge": "North"})"},
    {"desktop_browser", R"({"request": {"action": "close", "id": "browser-docs"}})"},
    {"desktop_open_external",
     R"({"url": "https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&challenge=ccccccccccccccccccccccccccccccccccccccccccc"})"},
    {"desktop_set_sidebar_appearance", R"({"dark": true})"},
    {"desktop_sync_traffic_lights", R"({"x": 28, "y": 22, "spacing": 23})"},
    {"shell_start_dragging", "{}"},
    {"shell_set_zoom", R"({"label": "main", "value": 1.25})"},
};
const std::vector<CommandCase> kUnknownCommands = {
    {"desktop_unknown", "{}"},
    {"Desktop_Browser", "{}"},
};

struct CallerCase {
  const char* name;
  const char* webview;  // the caller's label
  std::string page;     // the calling document's URL
  bool allowed;
  friend void PrintTo(const CallerCase& c, std::ostream* os) { *os << c.name; }
};

class Callers : public ::testing::TestWithParam<CallerCase> {
 protected:
  // A handler behind the policy that records what reaches it and answers null.
  Bridge bridge{testing::invoke_only(command_policy::guard([this](shell::Invocation invocation) {
    seen.push_back(invocation.command);
    invocation.answer.resolve_null();
  }))};
  std::vector<std::string> seen;
};

TEST_P(Callers, OnlyTheMainProductPageGetsThroughAndRefusedCallsNeverReachTheHandler) {
  ASSERT_TRUE(bridge.ready());
  const CallerCase& caller = GetParam();
  std::vector<std::string> expected_seen;
  for (const auto& command : kKnownCommands) {
    auto call = bridge.call(caller.webview, command.command, command.arguments, caller.page);
    if (caller.allowed) {
      EXPECT_EQ(outcome_text(*call), "null") << command.command;
      expected_seen.push_back(command.command);
    } else {
      EXPECT_EQ(outcome_text(*call), "rejected: command `" + std::string(command.command) +
                                         "` is not allowed on this page");
    }
  }
  for (const auto& command : kUnknownCommands) {
    auto call = bridge.call(caller.webview, command.command, command.arguments, caller.page);
    // Only a caller that got through learns that the name is no command.
    const std::string expected = caller.allowed ? "unknown command `" + std::string(command.command) + "`"
                                                : "command `" + std::string(command.command) +
                                                      "` is not allowed on this page";
    EXPECT_EQ(outcome_text(*call), "rejected: " + expected);
  }
  EXPECT_EQ(seen, expected_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, Callers,
    ::testing::Values(
        CallerCase{"StartupPage", "main", kStartupPage, true},
        CallerCase{"ProductPageAnyPort", "main", kProductPage, true},
        CallerCase{"ProductPageDefaultPortAndPath", "main", "http://127.0.0.1/tasks?id=1#x", true},
        CallerCase{"Localhost", "main", "http://localhost:49152/", false},
        CallerCase{"HttpsLoopback", "main", "https://127.0.0.1/", false},
        CallerCase{"OtherLoopbackAddress", "main", "http://127.0.0.2:49152/", false},
        CallerCase{"OutsidePageInMain", "main", "https://example.com/", false},
        CallerCase{"EmbeddedSchemeOnAnotherHost", "main", "kestrimo-app://elsewhere/index.html", false},
        CallerCase{"UnparsablePage", "main", "not a url", false},
        CallerCase{"BrowserViewOnAProductPage", "browser-docs", kProductPage, false},
        CallerCase{"OtherWindowOnAProductPage", "other", kProductPage, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The document that made the call counts, not what the webview shows by the
// time the call arrives.
TEST(Policy, JudgesTheCallingDocumentNotTheWebviewsCurrentPage) {
  std::vector<std::string> seen;
  Bridge bridge{testing::invoke_only(command_policy::guard([&](shell::Invocation invocation) {
    seen.push_back(invocation.page_url);
    invocation.answer.resolve_null();
  }))};
  ASSERT_TRUE(bridge.ready());
  bridge.main_webview().set_current_url(kProductPage);
  auto foreign = bridge.call("main", "shell_start_dragging", "{}", "https://example.com/");
  EXPECT_EQ(outcome_text(*foreign), "rejected: command `shell_start_dragging` is not allowed on this page");
  bridge.main_webview().set_current_url("https://example.com/");
  auto product = bridge.call("main", "shell_start_dragging", "{}", kProductPage);
  EXPECT_EQ(outcome_text(*product), "null");
  EXPECT_EQ(seen, std::vector<std::string>{kProductPage});
}

TEST(Policy, PermissionsFollowTheCommandNames) {
  EXPECT_EQ(command_policy::permission_for("desktop_begin_resize"), "allow-desktop-begin-resize");
  EXPECT_EQ(command_policy::permission_for("desktop_sync_traffic_lights"), "allow-desktop-sync-traffic-lights");
  EXPECT_EQ(command_policy::permission_for("shell_start_dragging"), "core:window:allow-start-dragging");
  EXPECT_EQ(command_policy::permission_for("shell_set_zoom"), "core:webview:allow-set-webview-zoom");
  EXPECT_EQ(command_policy::permission_for("desktop_unknown"), std::nullopt);
  EXPECT_EQ(command_policy::permission_for("plugin:opener|open_url"), std::nullopt);
}

// The same matrix through the application's own handlers: a refused call
// leaves no trace in the window, the webviews, the opener or the task pool.
TEST(Policy, RefusedCallsLeaveNoTraceThroughTheApplicationsHandlers) {
  Bridge bridge{handlers()};
  ASSERT_TRUE(bridge.ready());
  for (const auto& [caller, page] : std::vector<std::pair<std::string, std::string>>{
           {"main", "http://localhost:49152/"},
           {"main", "https://127.0.0.1/"},
           {"browser-docs", kProductPage},
           {"other", kProductPage}}) {
    for (const auto& command : kKnownCommands) {
      auto call = bridge.call(caller, command.command, command.arguments, page);
      EXPECT_EQ(outcome_text(*call),
                "rejected: command `" + std::string(command.command) + "` is not allowed on this page");
    }
    auto toggle = bridge.call(caller, "shell_start_dragging", R"({"toggleMaximize": true})", page);
    EXPECT_EQ(outcome_text(*toggle), "rejected: command `shell_start_dragging` is not allowed on this page");
  }
  bridge.app->run_pending();
  EXPECT_EQ(bridge.app->run_tasks(), 0);
  EXPECT_TRUE(bridge.app->opened_urls.empty());
  EXPECT_TRUE(bridge.main_window().calls.empty());
  EXPECT_FALSE(bridge.main_window().maximized);
  EXPECT_TRUE(bridge.main_webview().zoom_requests.empty());
  EXPECT_TRUE(bridge.app->memory_window("other")->calls.empty());
}

}  // namespace
}  // namespace kestrimo::lib
