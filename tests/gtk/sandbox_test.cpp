// The web content runs in WebKit's bubblewrap sandbox: its process lives in
// namespaces of its own, under a bwrap parent, and its data stays in the
// application's own folders.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "display_session.h"
#include "processes.h"
#include "shell_harness.h"
#include "test_server.h"

namespace kestrimo::gtk_test {
namespace {

// Each test gets a fresh ShellRun; the private display is set up once for the whole suite, before
// the first test.
class SandboxTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  ShellRun shell;
};

TEST_F(SandboxTest, WebProcessesRunInNamespacesOfTheirOwn) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    // create_main_window has already waited for the start page to finish loading, so at least one
    // web process is expected here.
    const auto processes = descendants_named(kWebProcess);
    ASSERT_FALSE(processes.empty());
    const pid_t self = getpid();
    for (pid_t pid : processes) {
      // An empty answer means the namespace could not be read, so it fails the test rather than
      // counting as a difference.
      for (const char* kind : {"pid", "mnt", "uts", "net"}) {
        const std::string theirs = namespace_of(pid, kind);
        ASSERT_FALSE(theirs.empty()) << kind << " of " << pid;
        EXPECT_NE(theirs, namespace_of(self, kind)) << "the web process " << pid << " shares our " << kind << " namespace";
      }
      bool under_bwrap = false;
      // Walks up the parent chain from the web process and stops at pid 1 or at this test process.
      // A bwrap anywhere on that chain passes, for example web process, then bwrap, then the shell
      // (this process).
      for (pid_t ancestor = parent_of(pid); ancestor > 1 && ancestor != self; ancestor = parent_of(ancestor)) {
        under_bwrap = under_bwrap || command_name(ancestor) == "bwrap";
      }
      EXPECT_TRUE(under_bwrap) << "no bubblewrap between us and " << pid;
    }
  });
  // A false status means the shell itself failed to run, apart from any assertion inside the
  // scenario.
  ASSERT_TRUE(status) << status.error();
}

TEST_F(SandboxTest, WebsiteDataLivesUnderTheApplicationsFolders) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html>data"}});
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(load(shell, window->main_webview(), server.url("/page.html")));
    // The comma expression stores the value, then reads it back. evaluate returns JSON, so the
    // string comes back quoted.
    ASSERT_EQ(evaluate(window->main_webview(), "(localStorage.setItem('kept', 'yes'), localStorage.getItem('kept'))"),
              "\"yes\"");
    const auto data = app->paths().app_data_dir();
    const auto cache = app->paths().app_cache_dir();
    ASSERT_TRUE(data && cache);
    // WebKit writes its stores as it goes; the local storage appears under
    // the data folder.
    EXPECT_TRUE(wait_until([&] {
      std::error_code error;
      // The error_code overload yields no entries instead of throwing while the webkit folder does
      // not exist yet, so the wait keeps polling until it appears.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(*data / "webkit", error)) {
        if (entry.path().string().find("localstorage") != std::string::npos) return true;
      }
      return false;
    })) << "nothing under " << (*data / "webkit");
    // The cache folder is only checked for existence, not for contents.
    EXPECT_TRUE(std::filesystem::exists(*cache / "webkit")) << (*cache / "webkit");
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
