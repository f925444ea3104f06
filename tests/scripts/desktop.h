#pragma once
// A private desktop for one test process: an Xvfb X server, the openbox
// window manager and a D-Bus session bus, started on first use and stopped
// when the process exits. DISPLAY and DBUS_SESSION_BUS_ADDRESS point at them
// from then on, so real pointer and keyboard input (XTest through xdotool)
// reaches only the test's own window.

namespace kestrimo::script_test {

// Starts the desktop once; ends the test process if it cannot.
void ensure_private_desktop();

}  // namespace kestrimo::script_test
