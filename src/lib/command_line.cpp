#include "lib/command_line.h"

namespace kestrimo::lib {

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  bool switches_end = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (i > 0 && !switches_end) {
      if (argument == "--") switches_end = true;
      if (argument == kAutomationSwitch) {
        line.options.automation = true;
        continue;
      }
    }
    line.rest.push_back(argv[i]);
  }
  line.rest.push_back(nullptr);
  return line;
}

}  // namespace kestrimo::lib
