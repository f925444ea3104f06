#pragma once
// Whether WebKit's web-process sandbox can start on this machine, asked once
// before the first webview exists. Main thread only.
//
// WebKit starts every web and network process, and the D-Bus proxy that
// serves them, through bubblewrap. Where bubblewrap cannot set up its
// namespaces (a chroot whose root is not a mount point: "bwrap: Failed to
// make / slave: Invalid argument"; a container without user namespaces),
// WebKit aborts the whole program with a trace trap and no word to the user.
// So the shell runs bubblewrap once itself, the way WebKit does for a web
// process (its own PID, IPC, UTS and network namespaces, a read-only view of
// the system, /proc and /dev), and refuses to go on, with the reason, when
// that fails.
//
// The sandbox is off, and nothing is probed, when the environment says so:
// WebKit's own WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 (the documented way
// to run without it, at the user's own risk) or the test harness's
// KESTRIMO_TEST_DISABLE_WEB_SANDBOX=1.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/result.h"

namespace kestrimo::shell::gtk {

// WebKit's own switch: it then starts its processes without bubblewrap,
// whatever the application asked for.
inline constexpr const char* kWebKitNoSandboxVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// The programs WebKit runs for its sandbox (the paths WebKitGTK is built
// with on Debian).
struct SandboxTools {
  std::string bwrap = "/usr/bin/bwrap";
  std::string dbus_proxy = "/usr/bin/xdg-dbus-proxy";
  std::chrono::milliseconds time_limit{10000};
};

// The variable that turns the sandbox off, when one does; nullopt when the
// web processes will run sandboxed.
std::optional<std::string> sandbox_switched_off_by();

// Runs bubblewrap once without blocking; `done` gets success or the reason
// in English ("bwrap: Failed to make / slave: Invalid argument"), on the main
// thread, exactly once.
void probe_web_sandbox(const SandboxTools& tools, std::function<void(Status)> done);

// The line written to standard error when the sandbox cannot start.
std::string sandbox_refusal_log_line(const std::string& reason);

// Tells the user, in a window of its own, that KESTRIMO cannot show web
// content here and why; `closed` runs once the window goes.
void show_sandbox_refusal(GtkApplication* application, const std::string& product_name,
                          const std::string& reason, std::function<void()> closed);

}  // namespace kestrimo::shell::gtk
