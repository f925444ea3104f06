// KESTRIMO's process entry: the application on the GTK window shell. Our own
// switches are taken out of the command line before GTK and GApplication
// see it.
#include "lib/app.h"
#include "lib/command_line.h"
#include "shell/gtk/gtk_backend.h"

#include <cstdio>

int main(int argc, char** argv) {
  kestrimo::lib::CommandLine command_line = kestrimo::lib::parse_command_line(argc, argv);
  // Answered without a display: the manual page is made from these at build time.
  if (command_line.request != kestrimo::lib::Request::Run) {
    const std::string text = command_line.request == kestrimo::lib::Request::Help ? kestrimo::lib::help_text()
                                                                                 : kestrimo::lib::version_text();
    return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
  }
  kestrimo::shell::gtk::GtkBackend backend(command_line.rest_count(), command_line.rest.data());
  return kestrimo::lib::run(backend, command_line.options);
}
