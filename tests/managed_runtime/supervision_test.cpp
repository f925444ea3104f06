// The runtime watched after its page is shown, on the in-memory shell with
// real runtime processes: however it ends on its own, the main window gets a
// notice saying how and where the log is, with a restart and a log button;
// the restart brings the page back at the new address, or says why it
// failed; nothing restarts without a press; an end during the exit shows
// nothing.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "managed_runtime/runtime.h"
#include "managed_runtime/supervision.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::read_file;
using kestrimo::testing::was_collected;
using testing::RuntimeTest;

std::vector<std::string> action_ids(const shell::Notice& notice) {
  std::vector<std::string> ids;
  for (const auto& action : notice.actions) ids.push_back(action.id + "=" + action.label);
  return ids;
}

const std::vector<std::string> kBothActions{"restart=重新启动", "show-log=显示日志"};

class Supervise : public RuntimeTest {
 protected:
  Supervise() { use_supervisor("ready_until_told.sh"); }

  // The application ends as it always does, through the exit and `stop`,
  // which also ends the threads that wait for or watch the runtime; then
  // nothing holds the application any more.
  void TearDown() override {
    app().deliver_exit_request();
    stop(app_handle());
    EXPECT_TRUE(run_exit_to_the_end());
    EXPECT_TRUE(eventually([&] {
      app().run_pending();
      return app_handle().use_count() == 1;
    }));
  }

  // start, then the page revealed: the state every case begins from.
  pid_t start_and_reveal() {
    start(app_handle());
    const pid_t pid = current_pid(1);
    if (!eventually([&] { return app().run_pending() > 0; })) ADD_FAILURE() << "never revealed";
    EXPECT_EQ(main_webview().navigations, std::vector<std::string>{"http://127.0.0.1:4601/"});
    main_webview().paint();  // the page draws: the window is shown
    EXPECT_TRUE(main_window().visible);
    return pid;
  }

  // The pid of the runtime's `run`th start (from 1), once it has started.
  pid_t current_pid(std::size_t run) {
    EXPECT_TRUE(eventually([&] { return start_pids().size() >= run; })) << "run " << run << " never started";
    const auto pids = start_pids();
    if (pids.size() < run) return -1;
    watch_group(pids[run - 1]);
    return pids[run - 1];
  }

  // One line per start, from every fixture used here.
  std::vector<pid_t> start_pids() {
    std::vector<pid_t> pids;
    std::istringstream lines(read_file(data() / "starts"));
    for (std::string line; std::getline(lines, line);) pids.push_back(std::stoi(line));
    return pids;
  }
  std::size_t starts() { return start_pids().size(); }


 public:
  // Tells the ready_until_told.sh runtime to exit with `code`.
  void tell_to_exit(int code) {
    ASSERT_TRUE(eventually([&] { return std::filesystem::is_fifo(data() / "end"); }));
    std::ofstream(data() / "end") << code << "\n";
  }

 protected:
  const std::optional<shell::Notice>& notice() { return main_window().notice; }

  // Runs the main loop until a notice with `message` is shown.
  bool notice_says(const std::string& message) {
    return eventually([&] {
      app().run_pending();
      return notice() && notice()->message == message;
    });
  }

  bool press(std::string_view action) { return main_window().press_notice_action(std::string(action)); }

  RuntimeProcess& runtime() { return *app().state().try_get<RuntimeProcess>(); }

  bool run_exit_to_the_end() {
    return eventually(
        [&] {
          app().advance(kStopPollInterval);
          return app().exit_holds() == 0 && app().timer_count() == 0;
        },
        60s);
  }
};

struct EndCase {
  const char* name;
  std::function<void(Supervise&, pid_t)> end;
  const char* how;
};

class EndsOnItsOwn : public Supervise, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndsOnItsOwn, ShowsHowItEndedAndWhereTheLogIsWithoutTouchingThePage) {
  const pid_t pid = start_and_reveal();
  const auto started_at = std::chrono::steady_clock::now();
  GetParam().end(*this, pid);

  const std::string expected = std::string("本地 Agent 运行时已停止（") + GetParam().how + "）。\n日志：" +
                               log_file().string();
  ASSERT_TRUE(notice_says(expected)) << (notice() ? notice()->message : "no notice");
  EXPECT_LT(std::chrono::steady_clock::now() - started_at, 1s);
  EXPECT_EQ(notice()->kind, shell::NoticeKind::Error);
  EXPECT_EQ(action_ids(*notice()), kBothActions);
  // Collected by the main thread, and no longer recorded: `stop` has nothing
  // to do at exit.
  EXPECT_TRUE(was_collected(pid));
  EXPECT_FALSE(runtime().holds_child());
  // The page is left as it was, the window stays, nothing restarts.
  EXPECT_EQ(main_webview().navigations.size(), 1u);
  EXPECT_TRUE(main_webview().evaluated_scripts.empty());
  EXPECT_TRUE(main_window().visible);
  EXPECT_EQ(app().run_pending_for(300ms), 0);
  EXPECT_EQ(starts(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EndsOnItsOwn,
    ::testing::Values(EndCase{"Sigkill", [](Supervise&, pid_t pid) { ::kill(pid, SIGKILL); }, "信号 9（SIGKILL）"},
                      EndCase{"Sigterm", [](Supervise&, pid_t pid) { ::kill(pid, SIGTERM); }, "信号 15（SIGTERM）"},
                      EndCase{"ExitZero", [](Supervise& test, pid_t) { test.tell_to_exit(0); }, "退出码 0"},
                      EndCase{"ExitThree", [](Supervise& test, pid_t) { test.tell_to_exit(3); }, "退出码 3"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(Supervise, WhatTheEndedRuntimeLeftInItsGroupEndsWithIt) {
  use_supervisor("ready_with_child.sh");
  const pid_t pid = start_and_reveal();
  ASSERT_TRUE(eventually([&] { return !read_file(data() / "child").empty(); }));
  const pid_t left = std::stoi(read_file(data() / "child"));
  ASSERT_TRUE(is_running(left));
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(notice_says("本地 Agent 运行时已停止（信号 9（SIGKILL））。\n日志：" + log_file().string()));
  EXPECT_TRUE(eventually([&] { return testing::running_in_group(pid).empty(); }));
}

TEST_F(Supervise, RestartLoadsTheNewAddressAndRemovesTheNotice) {
  const pid_t first = start_and_reveal();
  ::kill(first, SIGKILL);
  ASSERT_TRUE(eventually([&] { app().run_pending(); return notice().has_value(); }));

  ASSERT_TRUE(press(kRestartAction));
  // While it starts, the notice says so and offers no second restart; a
  // press that comes anyway starts nothing.
  ASSERT_TRUE(notice());
  EXPECT_EQ(notice()->message, kRestartingMessage);
  EXPECT_EQ(notice()->kind, shell::NoticeKind::Info);
  EXPECT_EQ(action_ids(*notice()), std::vector<std::string>{"show-log=显示日志"});
  restart_runtime(app_handle());
  const pid_t second = current_pid(2);
  EXPECT_NE(second, first);

  ASSERT_TRUE(eventually([&] {
    app().run_pending();
    return main_webview().navigations.size() == 2;
  }));
  EXPECT_EQ(main_webview().navigations.back(), "http://127.0.0.1:4602/");
  EXPECT_FALSE(notice());
  EXPECT_EQ(app().run_pending_for(300ms), 0);
  EXPECT_EQ(starts(), 2u);
  EXPECT_TRUE(is_running(second));
  EXPECT_TRUE(runtime().holds_child());
  // Same log, one more header.
  const std::string log = read_file(log_file());
  const std::string header = "\n=== KESTRIMO desktop runtime start pid=" + std::to_string(::getpid()) + " ===\n";
  const auto second_header = log.find(header, log.find(header) + 1);
  EXPECT_EQ(log.find(header), 0u) << log;
  EXPECT_NE(second_header, std::string::npos) << log;

  // The restarted runtime is watched the same way.
  tell_to_exit(7);
  EXPECT_TRUE(notice_says("本地 Agent 运行时已停止（退出码 7）。\n日志：" + log_file().string()));
  EXPECT_TRUE(was_collected(second));
}

TEST_F(Supervise, ARestartWhoseRuntimeFailsSaysWhyAndOffersRestartAgainOnly) {
  const pid_t first = start_and_reveal();
  tell_to_exit(0);
  ASSERT_TRUE(eventually([&] { app().run_pending(); return notice().has_value(); }));
  EXPECT_TRUE(was_collected(first));

  use_supervisor("exits_at_once.sh");
  ASSERT_TRUE(press(kRestartAction));
  ASSERT_TRUE(notice_says("本地 Agent 运行时重新启动失败：运行时在就绪前已结束（退出码 1）\n日志：" +
                          log_file().string()));
  EXPECT_EQ(notice()->kind, shell::NoticeKind::Error);
  EXPECT_EQ(action_ids(*notice()), kBothActions);
  EXPECT_FALSE(runtime().holds_child());
  EXPECT_EQ(main_webview().navigations.size(), 1u);
  // A runtime that keeps failing is not started again without a press.
  EXPECT_EQ(app().run_pending_for(500ms), 0);
  EXPECT_EQ(starts(), 2u);

  // The launch itself failing is told the same way, with its own reason.
  std::filesystem::remove_all(resources() / "pvk");
  ASSERT_TRUE(press(kRestartAction));
  EXPECT_EQ(notice()->message, "本地 Agent 运行时重新启动失败：packaged desktop runtime is missing " +
                                   (resources() / "pvk").string() + "\n日志：" + log_file().string());
  EXPECT_EQ(action_ids(*notice()), kBothActions);

  // Once the runtime works again, the next press brings it back.
  std::filesystem::create_directory(resources() / "pvk");
  use_supervisor("ready_until_told.sh");
  ASSERT_TRUE(press(kRestartAction));
  ASSERT_TRUE(eventually([&] {
    app().run_pending();
    return main_webview().navigations.size() == 2;
  }));
  EXPECT_FALSE(notice());
}

TEST_F(Supervise, AnEndDuringTheExitShowsNothing) {
  const pid_t pid = start_and_reveal();
  // Ended on its own just before the exit: the news is still queued when
  // the exit request comes.
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return app().queued() > 0; }));
  app().deliver_exit_request();
  stop(app_handle());
  app().run_pending();
  ASSERT_TRUE(run_exit_to_the_end());
  EXPECT_TRUE(was_collected(pid));
  EXPECT_FALSE(notice());
  EXPECT_EQ(std::count(main_window().calls.begin(), main_window().calls.end(), "show_notice"), 0);
}

TEST_F(Supervise, TheExitDuringARestartEndsTheNewRuntimeAndShowsNothingMore) {
  const pid_t first = start_and_reveal();
  ::kill(first, SIGKILL);
  ASSERT_TRUE(eventually([&] { app().run_pending(); return notice().has_value(); }));
  use_supervisor("never_ready_noted.sh");
  ASSERT_TRUE(press(kRestartAction));
  const pid_t second = current_pid(2);
  app().deliver_exit_request();
  const std::size_t shown = main_window().calls.size();
  stop(app_handle());
  ASSERT_TRUE(run_exit_to_the_end());
  EXPECT_TRUE(was_collected(second));
  EXPECT_EQ(app().run_pending_for(300ms), 0);
  EXPECT_EQ(main_window().calls.size(), shown) << ::testing::PrintToString(main_window().calls);
  EXPECT_EQ(main_webview().navigations.size(), 1u);
}

TEST_F(Supervise, ShowLogOpensTheLogFolderAndSaysSoWhenItCannot) {
  const pid_t pid = start_and_reveal();
  ::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { app().run_pending(); return notice().has_value(); }));
  const std::string message = notice()->message;

  ASSERT_TRUE(press(kShowLogAction));
  EXPECT_EQ(app().opened_urls, std::vector<std::string>{file_uri(logs())});
  app().run_pending();
  EXPECT_EQ(notice()->message, message);

  app().errors["open_url"] = "no application for inode/directory";
  ASSERT_TRUE(press(kShowLogAction));
  app().run_pending();
  EXPECT_EQ(notice()->message, message + "\n无法打开日志所在的文件夹：no application for inode/directory");
  EXPECT_EQ(action_ids(*notice()), kBothActions);
  // A second failure replaces the line instead of adding another.
  ASSERT_TRUE(press(kShowLogAction));
  app().run_pending();
  EXPECT_EQ(notice()->message, message + "\n无法打开日志所在的文件夹：no application for inode/directory");
}

TEST(FileUri, EncodesEverythingButUnreservedBytesAndSlashes) {
  EXPECT_EQ(file_uri("/home/a b/状态/x%#?.log"),
            "file:///home/a%20b/%E7%8A%B6%E6%80%81/x%25%23%3F.log");
  EXPECT_EQ(file_uri("/var/lib/kestrimo-1.0_~"), "file:///var/lib/kestrimo-1.0_~");
}

}  // namespace
}  // namespace kestrimo::managed_runtime
