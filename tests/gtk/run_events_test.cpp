// The application's life on GTK: setup once, the ways out (each delivers
// ExitRequested then Exit), a failing setup, and URLs opened by this launch
// or handed over by a second one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "display_session.h"
#include "glib/glib_raii.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

using Kind = shell::RunEvent::Kind;
using testing::ElementsAre;
using testing::ElementsAreArray;

const std::string kCompletionUrl = "kestrimo://auth/feishu/complete";

// Launches this test program as a second instance of the shell with
// `arguments` and waits for it to end; its exit status, or -1.
int launch_second_instance(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{"/proc/self/exe", "--second-instance"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<const char*> raw;
  for (const auto& arg : argv) raw.push_back(arg.c_str());
  raw.push_back(nullptr);
  glib::GErrorSlot error;
  auto process = glib::GRef<GSubprocess>::adopt(
      g_subprocess_newv(raw.data(), G_SUBPROCESS_FLAGS_NONE, error.out()));
  if (!process) {
    ADD_FAILURE() << "cannot start a second instance: " << error.message();
    return -1;
  }
  bool done = false;
  g_subprocess_wait_async(
      process.get(), nullptr,
      +[](GObject*, GAsyncResult*, gpointer done) { *static_cast<bool*>(done) = true; }, &done);
  if (!wait_until([&] { return done; }, 20s)) {
    g_subprocess_force_exit(process.get());
    wait_until([&] { return done; }, 5s);
    ADD_FAILURE() << "the second instance did not end";
    return -1;
  }
  return g_subprocess_get_if_exited(process.get()) ? g_subprocess_get_exit_status(process.get()) : -1;
}

class GtkRunEventsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

// How the user (or the system) ends the application. (Destroying the X
// window from another client, `xdotool windowclose`, is not among them: GDK
// ends the process on the X error WebKit then causes, querying the monitor
// of the destroyed window.)
struct WayOut {
  const char* name;
  // Runs on the main thread with the shown, focused main window.
  void (*trigger)(const shell::WindowRef& window);
  friend void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }
};

void send_keys(const char* keys) {
  command_output(std::string("xdotool key --clearmodifiers ") + keys);
}

const WayOut kWaysOut[] = {
    // openbox closes the active window politely (WM_DELETE_WINDOW) on Alt+F4.
    {"WindowManagerClose", [](const shell::WindowRef&) { send_keys("alt+F4"); }},
    {"QuitShortcut", [](const shell::WindowRef&) { send_keys("ctrl+q"); }},
    {"Sigterm", [](const shell::WindowRef&) { kill(getpid(), SIGTERM); }},
    {"Sigint", [](const shell::WindowRef&) { kill(getpid(), SIGINT); }},
    {"RequestClose", [](const shell::WindowRef& window) { (void)window->request_close(); }},
};

class GtkWayOutTest : public GtkRunEventsTest, public testing::WithParamInterface<WayOut> {};

TEST_P(GtkWayOutTest, RequestsExitThenExitsOnce) {
  shell::WindowRef window;
  std::vector<bool> on_screen_at_request;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind == Kind::ExitRequested && window != nullptr) {
      on_screen_at_request.push_back(x_viewable(native_window(window)));
    }
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(show_and_wait(window));
    ASSERT_TRUE(window->focus());
    ASSERT_TRUE(wait_until([&] { return window->state()->focused; }));
    GetParam().trigger(window);
    EXPECT_TRUE(wait_until([&] { return shell.exit_requested(); }));
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_THAT(shell.run_event_kinds(), ElementsAre(Kind::ExitRequested, Kind::Exit));
  EXPECT_THAT(on_screen_at_request, ElementsAre(false)) << "off the screen before the exit work";
}

INSTANTIATE_TEST_SUITE_P(Ways, GtkWayOutTest, testing::ValuesIn(kWaysOut),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GtkRunEventsTest, FailingSetupIsReportedAndEndsWithStatus1) {
  testing::internal::CaptureStderr();
  auto status = shell.run_with_setup([](const shell::AppHandle&) -> Status {
    return fail("window definition missing");
  });
  const std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 1);
  EXPECT_THAT(errors, testing::HasSubstr("Failed to setup app: window definition missing\n"));
  EXPECT_THAT(shell.run_event_kinds(), ElementsAre(Kind::ExitRequested, Kind::Exit));
}

// Ends the application through its Quit menu item.
void quit() {
  g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "quit", nullptr);
}

// Schedules a second launch with `arguments` for when the loop next idles;
// its exit status lands in `status`.
void launch_second_instance_soon(std::vector<std::string> arguments, int& status) {
  struct Launch {
    std::vector<std::string> arguments;
    int* status;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        auto& launch = *static_cast<Launch*>(data);
        *launch.status = launch_second_instance(launch.arguments);
        return G_SOURCE_REMOVE;
      },
      glib::box(Launch{std::move(arguments), &status}), glib::free_box<Launch>);
}

TEST_F(GtkRunEventsTest, SetupRunsOnceAndALaterPlainLaunchIsAnOtherEvent) {
  int setups = 0;
  int second_status = -1;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind == Kind::Other) quit();
  };
  auto status = shell.run_with_setup([&](const shell::AppHandle&) -> Status {
    ++setups;
    launch_second_instance_soon({}, second_status);
    return ok();
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(second_status, 0);
  EXPECT_THAT(shell.run_event_kinds(), ElementsAre(Kind::Other, Kind::ExitRequested, Kind::Exit));
}

// URLs given to a second launch reach the running instance unchanged: the
// completion link is compared byte for byte, so nothing may normalise it.
struct HandedOver {
  const char* name;
  std::vector<std::string> urls;
  friend void PrintTo(const HandedOver& c, std::ostream* out) { *out << c.name; }
};

const HandedOver kHandedOver[] = {
    {"CompletionUrl", {kCompletionUrl}},
    {"WithQueryAndFragment", {"kestrimo://auth/feishu/complete?code=A%2Fb+c&state=%E4%B8%AD#top"}},
    {"TrailingSlash", {"kestrimo://auth/feishu/complete/"}},
    {"UpperCaseHostAndPath", {"kestrimo://Auth/Feishu/Complete"}},
    {"SeveralInOrder", {"kestrimo://elsewhere", kCompletionUrl}},
};

class GtkHandedOverTest : public GtkRunEventsTest, public testing::WithParamInterface<HandedOver> {};

TEST_P(GtkHandedOverTest, ArriveAsOneOpenedUrlsEventUnchanged) {
  int second_status = -1;
  std::vector<std::vector<std::string>> opened;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    if (event.kind == Kind::OpenedUrls) {
      opened.push_back(event.urls);
      quit();
    }
  };
  auto status = shell.run_with_setup([&](const shell::AppHandle&) -> Status {
    launch_second_instance_soon(GetParam().urls, second_status);
    return ok();
  });
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(second_status, 0) << "the second launch hands over and exits";
  EXPECT_THAT(opened, ElementsAre(GetParam().urls));
}

INSTANTIATE_TEST_SUITE_P(Urls, GtkHandedOverTest, testing::ValuesIn(kHandedOver),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GtkRunEventsTest, UrlGivenToTheFirstLaunchArrivesAfterSetup) {
  std::vector<std::string> log;
  shell.on_run_event = [&](const shell::RunEvent& event) {
    switch (event.kind) {
      case Kind::OpenedUrls:
        for (const auto& url : event.urls) log.push_back("opened " + url);
        quit();
        break;
      case Kind::ExitRequested:
        log.push_back("exit requested");
        break;
      case Kind::Exit:
        log.push_back("exit");
        break;
      case Kind::Other:
        log.push_back("other");
        break;
    }
  };
  auto status = shell.run_with_setup(
      [&](const shell::AppHandle&) -> Status {
        log.push_back("setup");
        return ok();
      },
      {kCompletionUrl});
  ASSERT_TRUE(status) << status.error();
  EXPECT_THAT(log, ElementsAre("setup", "opened " + kCompletionUrl, "exit requested", "exit"));
}

}  // namespace
}  // namespace kestrimo::gtk_test
