// The dispatcher behind the policy, through the application's own handlers
// on the in-memory shell: what each command does and when it answers, the
// built-ins, the asynchronous browser command, the external-link command with
// the shell's opener, and that every call settles exactly once.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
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

// Each test gets its own fixture and so its own bridge over the application's handlers; SetUp
// stops the test before any call if the bridge never became ready.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bridge.ready()); }
  // Built by the member initialiser before SetUp runs, so errors, recorded calls and queued tasks
  // set in one test never carry into another.
  Bridge bridge{handlers()};
};

// Each bad argument fails decoding in a different way: an edge name in the wrong case, a string
// where a bool is wanted, and a missing spacing field. The good call reads "null" without pending
// work being run, so the answer does not wait for the posted work to finish.
TEST_F(Commands, ChromeCommandsDecodeThenAnswerOnceTheirWorkIsPosted) {
  struct Case {
    const char* command;
    const char* good;
    const char* bad;
  };
  for (const Case& c : {Case{"desktop_begin_resize", R"({"edge": "East"})", R"({"edge": "east"})"},
                        Case{"desktop_set_sidebar_appearance", R"({"dark": true})", R"({"dark": "true"})"},
                        Case{"desktop_sync_traffic_lights", R"({"x": 28, "y": 22, "spacing": 23})",
                             R"({"x": 28, "y": 22})"}}) {
    EXPECT_EQ(outcome_text(*bridge.call(c.command, c.good)), "null") << c.command;
    // Decoding comes first: a bad argument is named, the operation is not reached.
    EXPECT_TRUE(outcome_text(*bridge.call(c.command, c.bad)).starts_with("rejected: invalid argument `"))
        << c.command;
  }
}

// The recorded calls show that toggleMaximize true records only toggle_maximize, with no drag, and
// that toggleMaximize false behaves like an empty object.
TEST_F(Commands, StartDraggingMovesTheCallersWindowAndADoublePressTogglesMaximize) {
  EXPECT_EQ(outcome_text(*bridge.call("shell_start_dragging", "{}")), "null");
  EXPECT_EQ(outcome_text(*bridge.call("shell_start_dragging", R"({"toggleMaximize": true})")), "null");
  EXPECT_TRUE(bridge.main_window().maximized);
  EXPECT_EQ(outcome_text(*bridge.call("shell_start_dragging", R"({"toggleMaximize": false})")), "null");
  EXPECT_EQ(bridge.main_window().calls,
            (std::vector<std::string>{"start_dragging", "toggle_maximize", "start_dragging"}));

  // The shell's own failures are the answers.
  bridge.main_window().errors["start_dragging"] = "no primary button is held";
  // An entry in errors makes the memory window fail that operation, and its text comes back as the
  // rejection, word for word.
  EXPECT_EQ(outcome_text(*bridge.call("shell_start_dragging", "{}")), "rejected: no primary button is held");
  bridge.main_window().resizable = false;
  // The window stays maximized from the earlier toggle, so a refused toggle leaves the window's
  // state as it was.
  EXPECT_EQ(outcome_text(*bridge.call("shell_start_dragging", R"({"toggleMaximize": true})")),
            "rejected: the window cannot be maximized");
  EXPECT_TRUE(bridge.main_window().maximized);
}

TEST_F(Commands, SetZoomActsOnTheMainWebview) {
  EXPECT_EQ(outcome_text(*bridge.call("shell_set_zoom", R"({"label": "main", "value": 1.1})")), "null");
  EXPECT_EQ(bridge.main_webview().zoom_requests, std::vector<double>{1.1});
  // 3 is outside the 0.5 to 2.0 range and is refused while decoding, with the value shown as 3.0.
  // The later shell failure is not recorded either, so zoom_requests still holds only 1.1.
  EXPECT_EQ(outcome_text(*bridge.call("shell_set_zoom", R"({"label": "main", "value": 3})")),
            "rejected: invalid argument `value` for command `shell_set_zoom`: expected a number from 0.5 to 2.0, "
            "found 3.0");
  bridge.main_webview().errors["set_zoom"] = "the webview has been closed";
  EXPECT_EQ(outcome_text(*bridge.call("shell_set_zoom", R"({"label": "main", "value": 1})")),
            "rejected: the webview has been closed");
  EXPECT_EQ(bridge.main_webview().zoom_requests, std::vector<double>{1.1});
}

TEST_F(Commands, TheBrowserCommandReturnsBeforeItsTaskHasAnswered) {
  // The back action is posted as one task. The call stays open until run_tasks runs that task,
  // which turns the action into history.back() on the browser webview.
  auto call = bridge.call("desktop_browser", R"({"request": {"action": "back", "id": "browser-docs"}})");
  // Control went back to the page with the call still open.
  EXPECT_FALSE(call->settled());
  EXPECT_EQ(bridge.app->queued_tasks(), 1);
  EXPECT_EQ(bridge.app->run_tasks(), 1);
  EXPECT_EQ(outcome_text(*call), "null");
  EXPECT_EQ(bridge.app->memory_webview("browser-docs")->evaluated_scripts,
            std::vector<std::string>{"history.back()"});
}

TEST_F(Commands, TheBrowserCommandDecodesItsRequestOnTheTask) {
  // The request is decoded only inside the task, so the missing url field is reported after
  // run_tasks and not at call time.
  auto call = bridge.call("desktop_browser", R"({"request": {"action": "open", "id": "browser-docs"}})");
  EXPECT_FALSE(call->settled());
  bridge.app->run_tasks();
  EXPECT_EQ(outcome_text(*call),
            "rejected: invalid argument `request` for command `desktop_browser`: missing field `url`");
}

TEST_F(Commands, ABrowserTaskThePoolRefusesIsAnsweredWithThePoolsText) {
  // When spawning the task fails, the call is rejected at once with the pool's text and answered
  // exactly once.
  bridge.app->errors["spawn_task"] = "the task pool has stopped";
  auto call = bridge.call("desktop_browser", R"({"request": {"action": "back", "id": "browser-docs"}})");
  EXPECT_EQ(outcome_text(*call), "rejected: the task pool has stopped");
  EXPECT_EQ(call->answers(), 1);
}

TEST_F(Commands, SeveralBrowserCallsSettleIndependently) {
  std::vector<std::shared_ptr<shell::memory::PageCall>> calls;
  // Four calls queue four tasks. Each task settles its own call once, and the browser webview
  // records one script per call.
  for (int i = 0; i < 4; ++i) {
    calls.push_back(bridge.call("desktop_browser", R"({"request": {"action": "reload", "id": "browser-docs"}})"));
  }
  EXPECT_EQ(bridge.app->run_tasks(), 4);
  for (const auto& call : calls) {
    EXPECT_EQ(outcome_text(*call), "null");
    EXPECT_EQ(call->answers(), 1);
  }
  EXPECT_EQ(bridge.app->memory_webview("browser-docs")->evaluated_scripts.size(), 4u);
}

// No promise is left hanging, whichever way a call ends.
TEST_F(Commands, EveryCallSettlesExactlyOnce) {
  // These calls cover an unknown name, arguments that are not JSON and missing fields. Each is
  // settled by the time call returns, with no task or pending work run.
  std::vector<std::shared_ptr<shell::memory::PageCall>> calls = {
      bridge.call("desktop_no_such_command", "{}"),
      bridge.call("shell_set_zoom", "not json"),
      bridge.call("desktop_sync_traffic_lights", "{}"),
  };
  bridge.main_window().errors["start_dragging"] = "failed";
  calls.push_back(bridge.call("shell_start_dragging", "{}"));
  for (const auto& call : calls) {
    EXPECT_TRUE(call->settled());
    EXPECT_EQ(call->answers(), 1);
  }
  EXPECT_EQ(outcome_text(*calls[0]), "rejected: unknown command `desktop_no_such_command`");
}

// The handoff and challenge lengths, 32 and 43, match the lengths the external-link table accepts,
// so the call gets past the entry check and waits on the opener.
TEST_F(Commands, AnAnswerTheOpenerNeverGivesIsRejectedAsDropped) {
  auto call = bridge.call("desktop_open_external",
                          R"({"url": "https://auth.kestrimo.com/auth/feishu/start?client=desktop&handoff=)" +
                              std::string(32, 'h') + "&challenge=" + std::string(43, 'c') + "\"}");
  EXPECT_FALSE(call->settled());
  // The loop ends before the opener has answered; its callback goes unrun.
  bridge.app->end_loop();
  // Ending the loop drops the opener's unrun callback, and the call is still settled once, with
  // the dropped-answer text.
  EXPECT_EQ(outcome_text(*call), "rejected: the command ended without an answer");
  EXPECT_EQ(call->answers(), 1);
}

// dispatch returns false for a name outside its table and leaves the answer unsettled, so its
// caller must answer unknown names itself. is_table_command shows that the shell_ built-in is
// outside the table, and that a bare prefix does not match.
TEST(Dispatch, LeavesUnknownNamesToItsCaller) {
  auto app = std::make_shared<shell::memory::MemoryApp>();
  auto page = std::make_shared<shell::memory::PageCall>();
  // The webview and window are null because an unknown name is turned away before either is
  // needed.
  shell::Invocation invocation{.command = "desktop_no_such_command",
                               .arguments_json = "{}",
                               .webview = nullptr,
                               .window = nullptr,
                               .page_url = kProductPage,
                               .answer = shell::Answer(page)};
  EXPECT_FALSE(dispatch(app, invocation));
  EXPECT_FALSE(page->settled());
  EXPECT_TRUE(is_table_command("desktop_browser"));
  EXPECT_TRUE(is_table_command("desktop_open_external"));
  EXPECT_FALSE(is_table_command("shell_set_zoom"));
  EXPECT_FALSE(is_table_command("desktop_"));
}

}  // namespace
}  // namespace kestrimo::lib
