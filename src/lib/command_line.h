#pragma once
// KESTRIMO's own command-line switches. Everything else on the command line
// (the URLs a launch hands over, GTK's own options) is left for the shell.
//
//   --automation   lets a WebDriver session (WebKitWebDriver) drive the main
//                  webview; without it the program refuses automation.
//   --help         prints the usage (help_text) and exits.
//   --version      prints the name and version (version_text) and exits.
//
// The usage text is also the source of the manual page: kestrimo(1) is
// made from `kestrimo --help` and `kestrimo --version` at build time.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "managed_runtime/wait.h"

namespace kestrimo::lib {

inline constexpr std::string_view kAutomationSwitch = "--automation";
inline constexpr std::string_view kHelpSwitch = "--help";
inline constexpr std::string_view kVersionSwitch = "--version";

struct LaunchOptions {
  bool automation = false;
  // How long the runtime has to publish its ready file. No switch or
  // variable sets it: the program keeps the fixed value, and only a test
  // build of the program (tests/e2e) compiles in a shorter one.
  std::chrono::milliseconds ready_deadline = managed_runtime::kReadyDeadline;
};

// What the command line asks for: running, or only printing a text.
enum class Request { Run, Help, Version };

struct CommandLine {
  Request request = Request::Run;
  LaunchOptions options;
  // The arguments without our switches, program name first, followed by a
  // null pointer as argv is; the strings are the caller's.
  std::vector<char*> rest;
  int rest_count() const { return static_cast<int>(rest.size()) - 1; }
};

// Reads our switches out of argv. Only arguments before a "--" count as
// switches, so a URL or file after it is never mistaken for one.
CommandLine parse_command_line(int argc, char** argv);

// "Usage: kestrimo [OPTION]... [URL]..." and what the switches do.
std::string help_text();
// "kestrimo 0.1.0" and the copyright line.
std::string version_text();

}  // namespace kestrimo::lib
