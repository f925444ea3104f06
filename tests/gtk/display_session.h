#pragma once
// A private desktop for one test process: an Xvfb X server, the openbox
// window manager and a D-Bus session bus, started on first use and stopped
// when the process exits. DISPLAY and DBUS_SESSION_BUS_ADDRESS point at them
// from then on, so the shell under test (and any second instance it starts)
// never touches the desktop of whoever runs the tests, and real input (XTest,
// xdotool) reaches only the test's own windows. The GTK shell, window chrome
// and page script tests all use it.

namespace kestrimo::gtk_test {

// Starts the desktop once; aborts the test process if it cannot.
void ensure_display_session();

}  // namespace kestrimo::gtk_test
