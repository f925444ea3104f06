#pragma once
// KESTRIMO's own command-line switches. Everything else on the command line
// (the URLs a launch hands over, GTK's own options) is left for the shell.
//
//   --automation   lets a WebDriver session (WebKitWebDriver) drive the main
//                  webview; without it the program refuses automation.

#include <string_view>
#include <vector>

namespace kestrimo::lib {

inline constexpr std::string_view kAutomationSwitch = "--automation";

struct LaunchOptions {
  bool automation = false;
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
