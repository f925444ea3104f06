#pragma once
// What the command bridge's two halves agree on: the UI process
// (bridge.cpp, gtk_app.cpp) and the web-process extension
// (bridge_extension.cpp), which share nothing else.

namespace kestrimo::shell::gtk::bridge_protocol {

// The extension's file name, in the web extensions folder.
inline constexpr const char* kExtensionFile = "libkestrimo-web-bridge.so";
// The page world's native function in the top frame of a bridged page; the
// client script takes it and deletes it at document start.
inline constexpr const char* kNativeFunction = "__kestrimoBridgePost";
// Page → view: a call, "<command>\n<JSON text of the argument object>".
inline constexpr const char* kCall = "kestrimo-bridge-call";
// View → page, the answer to a call: the value's JSON text, or (any other
// name) the refusal's message.
inline constexpr const char* kAnswerValue = "value";
inline constexpr const char* kAnswerError = "error";
// UI → every web process: "at", the ids of the pages with the bridge.
inline constexpr const char* kPages = "kestrimo-bridge-pages";
// The refusal when no bridge answered at all.
inline constexpr const char* kUnavailable = "the command bridge is not available";

}  // namespace kestrimo::shell::gtk::bridge_protocol
