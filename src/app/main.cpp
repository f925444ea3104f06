// KESTRIMO's process entry: the application on the GTK window shell.
#include "lib/app.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  kestrimo::shell::gtk::GtkBackend backend(argc, argv);
  return kestrimo::lib::run(backend);
}
