#pragma once
// Who may call what over the command bridge. Every call from every page goes
// through `check` before any command handler runs; the window shell decides
// nothing about trust and hands every call here with the caller's identity.
//
// The calling document's URL is what counts, as the shell reports it for the
// document that made the call. A call is let through when, in this order:
//  1. the caller is the main webview of the window labelled `main` (a child
//     webview in that window, or any webview elsewhere, is refused);
//  2. that document's page is covered by a grant of the configuration bound
//     to `main` (the embedded pages, or "http://127.0.0.1:*/*");
//  3. the command is one the application knows;
//  4. a grant covering that page lists the command's permission.
// Only a caller that passed 1 and 2 learns whether a name is a command at
// all; any other page gets the same refusal whatever it sends.
//
// The refusals are the command layer's own texts, distinct from every
// operation's message:
//   "command `X` is not allowed on this page"
//   "unknown command `X`"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::lib::command_policy {

std::string not_allowed_message(std::string_view command);
std::string unknown_command_message(std::string_view command);

// The permission a command acts under: "allow-desktop-x-y" for a command
// `desktop_x_y` of the command table; the start-dragging and set-zoom
// permissions for the shell's built-ins; nullopt for any other name.
std::optional<std::string> permission_for(std::string_view command);

// Success, or the refusal text. Main thread.
Status check(const shell::Invocation& invocation);

// The invoke handler that answers refused calls itself and hands only the
// calls that pass to `handler`.
std::function<void(shell::Invocation)> guard(std::function<void(shell::Invocation)> handler);

}  // namespace kestrimo::lib::command_policy
