// KESTRIMO's process entry: the application on the GTK window shell. Our own
// switches are taken out of the command line before GTK and GApplication
// see it.
#include "lib/app.h"
#include "lib/command_line.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  kestrimo::lib::CommandLine command_line = kestrimo::lib::parse_command_line(argc, argv);
  kestrimo::shell::gtk::GtkBackend backend(command_line.rest_count(), command_line.rest.data());
  return kestrimo::lib::run(backend, command_line.options);
}
