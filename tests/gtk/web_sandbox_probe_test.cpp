// The start-up check of WebKit's sandbox: bubblewrap run once, as WebKit
// runs it for a web process, and its failure turned into the reason the user
// is shown. Stand-in bubblewrap programs give the ways it fails elsewhere (a
// chroot whose root is not a mount point, a hang); the real one must pass
// here, where the shell's web processes run sandboxed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "main_loop.h"
#include "shell/gtk/web_sandbox.h"

namespace kestrimo::gtk_test {
namespace {

namespace fs = std::filesystem;

struct ProbeCase {
  const char* name;
  // The stand-in's shell script; empty for the real /usr/bin/bwrap, null
  // for no program at all.
  const char* bwrap_script;
  bool dbus_proxy_present;
  std::chrono::milliseconds time_limit;
  std::optional<std::string> reason;  // nullopt: the sandbox starts
  friend void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }
};

class WebSandboxProbeTest : public testing::TestWithParam<ProbeCase> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kestrimo-probe-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string program(const char* name, const std::string& script) {
    const fs::path path = folder_ / name;
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  fs::path folder_;
};

TEST_P(WebSandboxProbeTest, TellsWhetherTheSandboxStarts) {
  const ProbeCase& c = GetParam();
  shell::gtk::SandboxTools tools;
  tools.time_limit = c.time_limit;
  if (c.bwrap_script == nullptr) {
    tools.bwrap = (folder_ / "bwrap").string();
  } else if (*c.bwrap_script != '\0') {
    tools.bwrap = program("bwrap", c.bwrap_script);
  }
  if (!c.dbus_proxy_present) tools.dbus_proxy = (folder_ / "xdg-dbus-proxy").string();

  std::optional<Status> outcome;
  int answers = 0;
  shell::gtk::probe_web_sandbox(tools, [&](Status status) {
    outcome = std::move(status);
    ++answers;
  });
  ASSERT_TRUE(wait_until([&] { return outcome.has_value(); }, 20s));
  spin_for(100ms);
  EXPECT_EQ(answers, 1);
  if (!c.reason) {
    EXPECT_TRUE(*outcome) << outcome->error();
    return;
  }
  ASSERT_FALSE(*outcome);
  std::string expected = *c.reason;
  for (const std::string key : {"$BWRAP", "$FOLDER"}) {
    const std::string value = key == "$BWRAP" ? tools.bwrap : folder_.string();
    for (auto at = expected.find(key); at != std::string::npos; at = expected.find(key)) {
      expected.replace(at, key.size(), value);
    }
  }
  EXPECT_EQ(outcome->error(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebSandboxProbeTest,
    testing::Values(
        ProbeCase{"RealBubblewrap", "", true, 10s, std::nullopt},
        // What bubblewrap says in a chroot whose root is not a mount point;
        // the last line names the cause.
        ProbeCase{"ChrootRoot",
                  "echo 'bwrap: setting up' >&2; echo 'bwrap: Failed to make / slave: Invalid argument' >&2; exit 1",
                  true, 10s, "bwrap: Failed to make / slave: Invalid argument"},
        ProbeCase{"SilentFailure", "exit 3", true, 10s, "$BWRAP failed with exit status 3"},
        ProbeCase{"NoBubblewrap", nullptr, true, 10s, "$FOLDER/bwrap is not installed"},
        ProbeCase{"NoDbusProxy", "", false, 10s, "$FOLDER/xdg-dbus-proxy is not installed"},
        ProbeCase{"Hangs", "exec sleep 30", true, 300ms, "$BWRAP did not finish within 300 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::gtk_test
