#pragma once
// The GLib owners the chrome's GTK code uses (references, signal
// connections, sources), under short names.

#include "shell/gtk/glib_raii.h"

namespace kestrimo::chrome::gtk {

using shell::gtk::connect_signal;
using shell::gtk::GRef;
using shell::gtk::SignalConnection;
using shell::gtk::SourceId;

}  // namespace kestrimo::chrome::gtk
