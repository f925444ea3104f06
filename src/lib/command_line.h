#pragma once
// KESTRIMO's own command-line switches. Everything else on the command line
// (the URLs a launch hands over, GTK's own options) is left for the shell.
//
//   --automation   lets a WebDriver session (WebKitWebDriver) drive the main
//                  webview; without it the program refuses automation.

#include <chrono>
#include <string_view>
#include <vector>

#include "managed_runtime/wait.h"

namespace kestrimo::lib {

inline constexpr std::string_view kAutomationSwitch = "--automation";

struct LaunchOptions {
  bool automation = false;
  // How long the runtime has to publish its ready file. No switch or
  // variable sets it: the program keeps the fixed value, and only a test
  // build of the program (tests/e2e) compiles in a shorter one.
  std::chrono::milliseconds ready_deadline = managed_runtime::kReadyDeadline;
};

struct CommandLine {
  LaunchOptions options;
  // The arguments without our switches, program name first, followed by a
  // null pointer as argv is; the strings are the caller's.
  std::vector<char*> rest;
  int rest_count() const { return static_cast<int>(rest.size()) - 1; }
};

// Reads our switches out of argv. Only arguments before a "--" count as
// switches, so a URL or file after it is never mistaken for one.
CommandLine parse_command_line(int argc, char** argv);

}  // namespace kestrimo::lib
