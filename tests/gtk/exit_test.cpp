// One exit that never freezes: the windows leave the screen at once, the
// loop keeps turning (timers run) while the application holds the exit, a
// second request changes nothing, and the loop ends when the last hold goes,
// from whichever thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using Kind = shell::RunEvent::Kind;
using testing::ElementsAre;

class ExitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

TEST_F(ExitTest, HeldExitKeepsTheLoopTurningWithTheWindowOffTheScreenUntilReleased) {
  shell::AppHandle app;
  shell::WindowRef window;
  std::unique_ptr<shell::ExitHold> first_hold, second_hold;
  std::optional<shell::Subscription> timer;
  int ticks = 0;
  bool off_screen_while_held = false;
  bool sent_second_signal = false;
  std::thread releaser;
  std::atomic<bool> released = false;

  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind != Kind::ExitRequested) return;
    auto hold = app->hold_exit();
    ASSERT_TRUE(hold) << hold.error();
    first_hold = std::move(*hold);
    hold = app->hold_exit();
    ASSERT_TRUE(hold) << hold.error();
    second_hold = std::move(*hold);
    // The exit's work goes on timers, as the runtime's stop does.
    auto added = app->add_timer(10ms, [&] {
      ++ticks;
      if (!off_screen_while_held) {
        off_screen_while_held = xwininfo(native_window(window)).find("IsUnMapped") != std::string::npos;
        return true;
      }
      if (!sent_second_signal) {
        sent_second_signal = true;
        kill(getpid(), SIGTERM);  // a second request: nothing changes
        return true;
      }
      if (ticks < 20) return true;
      if (second_hold) {
        second_hold.reset();  // one hold left: the loop goes on
        return true;
      }
      if (!releaser.joinable()) {
        releaser = std::thread([&, hold = std::move(first_hold)]() mutable {
          hold.reset();
          released = true;
        });
      }
      return true;
    });
    ASSERT_TRUE(added) << added.error();
    timer = std::move(*added);
  };

  auto status = shell.run_with_setup([&](const shell::AppHandle& handle) -> Status {
    app = handle;
    window = create_main_window(app, shell);
    if (window == nullptr || !show_and_wait(window)) return fail("no window");
    // Any thread may ask.
    std::thread([handle] { handle->request_exit(); }).join();
    return ok();
  });
  if (releaser.joinable()) releaser.join();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(off_screen_while_held) << "the window stayed on the screen during the exit";
  EXPECT_TRUE(sent_second_signal);
  EXPECT_TRUE(released) << "the loop ended before the last hold went";
  EXPECT_GE(ticks, 20);
  EXPECT_THAT(shell.run_event_kinds(), ElementsAre(Kind::ExitRequested, Kind::Exit));
}

TEST_F(ExitTest, HoldsAreTakenOnlyDuringTheExit) {
  std::vector<std::string> refusals;
  shell::AppHandle app;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind == Kind::Exit) {
      auto late = app->hold_exit();
      refusals.push_back(late ? "held" : late.error());
    }
  };
  auto status = shell.run([&](const shell::AppHandle& handle) {
    app = handle;
    auto early = app->hold_exit();
    refusals.push_back(early ? "held" : early.error());
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_THAT(refusals, ElementsAre("the application is not exiting", "the application is not exiting"));
}

}  // namespace
}  // namespace kestrimo::gtk_test
