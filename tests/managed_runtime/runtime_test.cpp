// `start` from end to end on the in-memory shell: a runtime that becomes
// ready is shown in the main window and stopped at exit; a launch failure
// reaches the startup page during the setup step and leaves nothing to stop.

#include <gtest/gtest.h>

#include <chrono>

#include "managed_runtime/runtime.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::read_file;
using testing::has_no_children;
using testing::RuntimeTest;

class Start : public RuntimeTest {};

TEST_F(Start, ShowsTheReadyRuntimeAndStopsItAtExit) {
  use_supervisor("ready.sh");
  start(app_handle());
  ASSERT_TRUE(app().state().try_get<RuntimeProcess>());
  ASSERT_TRUE(eventually([&] { return !read_file(data() / "pid").empty(); }));
  const pid_t pid = std::stoi(read_file(data() / "pid"));
  watch_group(pid);
  // The window stays hidden until the wait thread's task has run.
  EXPECT_FALSE(main_window().visible);

  ASSERT_TRUE(eventually([&] { return app().run_pending() > 0; }));
  EXPECT_EQ(main_window().webview().navigations, std::vector<std::string>{"http://127.0.0.1:4569/"});
  EXPECT_TRUE(main_window().webview().evaluated_scripts.empty());
  EXPECT_TRUE(main_window().visible);

  // The exit request and the exit both stop; the first one ends the runtime.
  stop(app_handle());
  EXPECT_FALSE(is_running(pid));
  stop(app_handle());
  EXPECT_TRUE(has_no_children());
}

TEST_F(Start, ALaunchFailureReachesTheStartupPageOnceDuringSetup) {
  std::filesystem::remove_all(resources() / "taskboard");
  start(app_handle());
  // Already done when start returns: it ran on the main thread.
  EXPECT_EQ(main_window().webview().evaluated_scripts,
            std::vector<std::string>{R"(window.kestrimoStartupFailed?.("packaged desktop runtime is missing )" +
                                     (resources() / "taskboard").string() + "\");"});
  EXPECT_TRUE(main_window().visible);
  EXPECT_EQ(app().run_pending_for(300ms), 0);
  EXPECT_EQ(main_window().webview().evaluated_scripts.size(), 1u);

  // The state was registered anyway, and holds nothing to stop.
  auto* runtime = app().state().try_get<RuntimeProcess>();
  ASSERT_NE(runtime, nullptr);
  stop(app_handle());
  EXPECT_FALSE(runtime->take());
  EXPECT_TRUE(has_no_children());
}

}  // namespace
}  // namespace kestrimo::managed_runtime
