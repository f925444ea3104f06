// KESTRIMO's process entry: the application on the GTK window shell, with
// the window chrome's GTK implementation.
#include <memory>

#include "chrome/gtk/gtk_chrome.h"
#include "lib/app.h"
#include "shell/gtk/gtk_backend.h"

int main(int argc, char** argv) {
  kestrimo::shell::gtk::GtkBackend backend(argc, argv);
  return kestrimo::lib::run(backend, std::make_shared<kestrimo::chrome::gtk::GtkChromeProvider>());
}
