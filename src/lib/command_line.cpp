/*
 * Splits argv into the program's own switches and everything else, and builds the help and version
 * texts from the identity in the application configuration. parse_command_line walks argv once.
 * argv[0] and anything after a "--" are always kept. The automation switch sets an option. The
 * first of help or version picks the request. Every other argument is passed on unchanged in rest.
 */
#include "lib/command_line.h"

#include "config/app_config.h"

namespace kestrimo::lib {

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  bool switches_end = false;
  // Example: {"kestrimo", "--version", "--help", "--", "--help"} gives Request::Version and rest
  // {"kestrimo", "--help", "--", "--help", nullptr}. The first --help is kept because the request
  // is no longer Run, and the last one is kept because it comes after "--".
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && !switches_end) {
      // The "--" itself is not consumed: it falls through and stays in rest for the shell.
      if (argument == "--") switches_end = true;
      if (argument == kAutomationSwitch) {
        line.options.automation = true;
        continue;
      }
      // The first of the two wins, as with most programs.
      if (line.request == Request::Run && (argument == kHelpSwitch || argument == kVersionSwitch)) {
        line.request = argument == kHelpSwitch ? Request::Help : Request::Version;
        continue;
      }
    }
    line.rest.push_back(argv[i]);
  }
  // The trailing null lets rest.data() be handed on as an argv; rest_count leaves it out.
  line.rest.push_back(nullptr);
  return line;
}

std::string help_text() {
  const auto& config = config::app_config().identity;
  // The package and product names come from the configuration, not from argv[0].
  std::string text = "Usage: " + std::string(config.package_name) + " [OPTION]... [URL]...\n";
  text += "Show the local " + std::string(config.product_name) + R"( Agent runtime in a desktop window.

KESTRIMO starts the Agent runtime shipped with it, waits until the runtime
serves its interface on the loopback address 127.0.0.1, and shows that
interface in a native window. It stops the runtime, and everything the
runtime started, when it exits. Only one KESTRIMO runs per user session: a
second launch hands its URLs to the first one, which then comes to the front.
The URL kestrimo://auth/feishu/complete ends a sign-in that was opened in the
web browser.

Options:
      --automation   let a WebDriver session (WebKitWebDriver) drive the
                     window; without it every automation session is refused
      --help         display this help and exit
      --version      output version information and exit
GTK's own options (such as --display=DISPLAY) are accepted as well.

Exit status:
 0  if KESTRIMO was quit,
 1  if it could not start (no window, no web content sandbox).
)";
  return text;
}

std::string version_text() {
  const auto& config = config::app_config().identity;
  return std::string(config.package_name) + " " + std::string(config.version) + "\nCopyright (C) Norvale.\n";
}

}  // namespace kestrimo::lib
