#pragma once
// The command table: the five commands the product page sends over the
// command bridge, and the shell's two built-ins, each with its argument keys,
// how it runs and the native operation behind it.
//
// | command                          | arguments (decoded in this order)    | runs               |
// |----------------------------------|--------------------------------------|--------------------|
// | desktop_begin_resize             | edge: one of the eight edge names    | at once            |
// | desktop_browser                  | request: object (browser Request)    | on the task pool   |
// | desktop_open_external            | url: string                          | at once            |
// | desktop_set_sidebar_appearance   | dark: boolean                        | at once            |
// | desktop_sync_traffic_lights      | x, y, spacing: numbers               | at once            |
// | shell_start_dragging             | toggleMaximize: boolean, optional    | at once            |
// | shell_set_zoom                   | label "main", value: 0.5 to 2.0      | at once            |
//
// Arguments arrive as one JSON object, read with the strict reader; numbers
// decode as doubles (an integer is accepted), extra keys are ignored, and the
// first key that is missing or does not decode ends the call with the
// command layer's argument error, which names the key and the command:
//   "invalid argument `edge` for command `desktop_begin_resize`: ..."
// A decoded call runs its operation and answers null on success or the
// operation's message. "At once" means on the main thread, inside the
// shell's delivery of the call; an operation may still answer later (the
// URL opener does), and `desktop_browser` answers from its task, after the
// page has got control back. Every call is answered exactly once.

#include <string>
#include <string_view>

#include "shell/shell.h"

namespace kestrimo::lib {

// One of the five `desktop_` commands of the table.
bool is_table_command(std::string_view command);

// Carries out a call that the command policy has let through: a table
// command or a built-in. Main thread. For any other name it returns false
// and leaves the invocation unanswered.
bool dispatch(const shell::AppHandle& app, shell::Invocation& invocation);

}  // namespace kestrimo::lib
