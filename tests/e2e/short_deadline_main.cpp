// A test build of the program: KESTRIMO exactly as src/app/main.cpp builds
// it, except that the runtime has E2E_READY_DEADLINE_MS (compiled in) to
// publish its ready file instead of two minutes. It is never installed or
// staged; the tests that wait for a runtime that never becomes ready run it
// in place of the real program.
#include <chrono>

#include "lib/app.h"
#include "lib/command_line.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  kestrimo::lib::CommandLine command_line = kestrimo::lib::parse_command_line(argc, argv);
  command_line.options.ready_deadline = std::chrono::milliseconds(E2E_READY_DEADLINE_MS);
  kestrimo::shell::gtk::GtkBackend backend(command_line.rest_count(), command_line.rest.data());
  return kestrimo::lib::run(backend, command_line.options);
}
