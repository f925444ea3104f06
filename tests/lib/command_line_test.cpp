// KESTRIMO's own switches are read out of the command line and everything
// else is left, in order, for the shell; the automation switch reaches the
// shell's application and main-webview options, and only when given.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "lib/app.h"
#include "lib/command_line.h"
#include "shell/memory/memory_shell.h"
#include "shell/memory/memory_webview.h"

namespace kestrimo::lib {
namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;  // after the program name
  bool automation;
  std::vector<std::string> rest;  // after the program name
  Request request = Request::Run;
  friend void PrintTo(const CommandLineCase& c, std::ostream* out) { *out << c.name; }
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, TakesOutOurSwitchesAndKeepsTheRest) {
  std::vector<std::string> storage{"kestrimo"};
  storage.insert(storage.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const CommandLine line = parse_command_line(static_cast<int>(storage.size()), argv.data());
  EXPECT_EQ(line.options.automation, GetParam().automation);
  EXPECT_EQ(line.request, GetParam().request);
  ASSERT_EQ(line.rest.back(), nullptr);
  ASSERT_EQ(line.rest_count() + 1, static_cast<int>(line.rest.size()));
  std::vector<std::string> rest(line.rest.begin(), line.rest.end() - 1);
  std::vector<std::string> expected{"kestrimo"};
  expected.insert(expected.end(), GetParam().rest.begin(), GetParam().rest.end());
  EXPECT_EQ(rest, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandLineCase{"Nothing", {}, false, {}},
        CommandLineCase{"Automation", {"--automation"}, true, {}},
        CommandLineCase{"AutomationAmongUrls",
                        {"kestrimo://auth/feishu/complete", "--automation", "--display=:3"},
                        true,
                        {"kestrimo://auth/feishu/complete", "--display=:3"}},
        CommandLineCase{"OnlyTheExactSwitch", {"--automation=1", "--automationx"}, false,
                        {"--automation=1", "--automationx"}},
        CommandLineCase{"NothingAfterDoubleDashIsASwitch", {"--", "--automation"}, false, {"--", "--automation"}},
        CommandLineCase{"Help", {"--help", "--display=:3"}, false, {"--display=:3"}, Request::Help},
        CommandLineCase{"Version", {"--version"}, false, {}, Request::Version},
        CommandLineCase{"TheFirstOfHelpAndVersionWins", {"--version", "--help"}, false, {"--help"}, Request::Version},
        CommandLineCase{"HelpAfterDoubleDashIsAnArgument", {"--", "--help"}, false, {"--", "--help"}},
        CommandLineCase{"GtkHelpIsGtks", {"--help-all", "--help-gtk"}, false, {"--help-all", "--help-gtk"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The usage is the manual page's source: every switch the parser knows is
// in it, and the version line is what help2man reads.
TEST(CommandLineTexts, NameEverySwitchAndTheVersion) {
  const std::string help = help_text();
  EXPECT_TRUE(help.starts_with("Usage: kestrimo [OPTION]... [URL]...\n")) << help;
  for (std::string_view sw : {kAutomationSwitch, kHelpSwitch, kVersionSwitch}) {
    EXPECT_NE(help.find("      " + std::string(sw) + " "), std::string::npos) << sw;
  }
  const std::string version_line = "kestrimo " + std::string(config::app_config().identity.version) + "\n";
  EXPECT_TRUE(version_text().starts_with(version_line)) << version_text();
}

// What the shell is asked for: automation allowed on the application and
// the main webview made for a session to drive, with the switch and only
// with it.
TEST(AutomationOptions, ReachTheShellOnlyWithTheSwitch) {
  for (bool automation : {false, true}) {
    shell::memory::MemoryBackend backend(shell::memory::MemoryPaths{}, [](shell::memory::MemoryApp&) {});
    EXPECT_EQ(run(backend, LaunchOptions{.automation = automation}), 0);
    EXPECT_EQ(backend.app->options().automation, automation);
    auto main = backend.app->memory_window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->memory_main_webview()->options().automation, automation);
  }
}

}  // namespace
}  // namespace kestrimo::lib
