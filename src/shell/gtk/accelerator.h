#pragma once
// The shell's accelerator syntax turned into GTK's: "+"-separated modifiers
// and one key, e.g. "CmdOrCtrl+Shift+Equal" -> "<Primary><Shift>equal".
// CmdOrCtrl (CommandOrControl) is Ctrl here (GTK's <Primary>); Cmd/Command/
// Super/Meta is the Super key; Ctrl/Control, Alt/Option and Shift are
// themselves. Keys: letters, digits, F1-F24, and named keys (Plus, Minus,
// Equal, Space, Enter, Escape, Tab, arrows, ...), case-insensitive.
// Pure logic: no toolkit.

#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrimo::shell::gtk {

Result<std::string> gtk_accelerator(std::string_view accelerator);

}  // namespace kestrimo::shell::gtk
