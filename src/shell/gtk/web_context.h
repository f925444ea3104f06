#pragma once
// The one WebKit web context of the application and the settings every
// webview shares. Main thread only.
//
// - Website data and cache live under the application's own folders:
//   <app data dir>/webkit and <app cache dir>/webkit.
// - Web processes run in WebKit's bubblewrap sandbox. Only the GTK shell's
//   test harness switches it off, by setting KESTRIMO_TEST_DISABLE_WEB_SANDBOX=1
//   for machines where bubblewrap cannot run; the product never sets it.
// - The application's embedded pages are served under the shell's scheme.
// - KESTRIMO_INSPECTOR=1 in the environment turns on the web inspector
//   (developer extras) for every webview; otherwise it stays off.
// - KESTRIMO_TRACE_BRIDGE=1 writes every command bridge call, once it is
//   answered, to standard error: "kestrimo: bridge: <command> <arguments
//   JSON> resolved <JSON>" or "… rejected <message>" (bridge.cpp).

#include <webkit2/webkit2.h>

#include "glib/glib_raii.h"
#include "shell/gtk/embedded_scheme.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

inline constexpr const char* kDisableSandboxVariable = "KESTRIMO_TEST_DISABLE_WEB_SANDBOX";
inline constexpr const char* kInspectorVariable = "KESTRIMO_INSPECTOR";
inline constexpr const char* kTraceBridgeVariable = "KESTRIMO_TRACE_BRIDGE";
// Set on a WebKitWebView whose downloads the web context cancels.
inline constexpr const char* kNoDownloadsKey = "kestrimo-no-downloads";

// Whether the environment sets `name` to "1".
bool environment_flag(const char* name);

glib::GRef<WebKitWebContext> make_web_context(const PathService& paths, EmbeddedAssetSource assets);

// Settings for a new webview.
glib::GRef<WebKitSettings> make_webview_settings();

}  // namespace kestrimo::shell::gtk
