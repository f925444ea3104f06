#pragma once
// The `desktop_open_external` command after its argument has been decoded:
// the main product webview asks to open the Feishu authorization entry in
// the user's default browser.

#include <functional>
#include <string_view>

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::external_url {

// In this order, the first failure answering: the caller must be the webview
// labelled `main` showing a product URL (kRequiresMainProductWebviewMessage,
// or the shell's text when its URL cannot be read); `url` must parse as an
// absolute URL (the parser's message) and pass the entry rule
// (kNotAuthorizationEntryMessage). Then the parser's serialisation of `url`
// goes to the system opener, and `done` hears whether the opener could be
// started. Main thread; `done` runs exactly once, at once on a refusal and
// on the main thread once the opener has answered. If the opener never
// answers (the loop ended), `done` is dropped unrun.
void open_external(shell::App& app, const shell::Webview& caller, std::string_view url,
                   std::function<void(Status)> done);

}  // namespace kestrimo::external_url
