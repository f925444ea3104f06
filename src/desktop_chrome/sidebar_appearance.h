#pragma once
// The command `desktop_set_sidebar_appearance`: the page puts the window,
// its sidebar material and its own buttons into the light or the dark
// appearance of its theme.

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

// Checks the caller and posts the switch to the main thread; succeeds as
// soon as it is posted. The switch is immediate, without a cross-fade. Sending
// the same value again changes nothing visible.
Status desktop_set_sidebar_appearance(const shell::AppHandle& app,
                                      const shell::WebviewRef& webview, bool dark);

}  // namespace kestrimo::desktop_chrome
