#pragma once
// The gate every window-chrome command passes first: only the main webview,
// while it shows a product page, may drive the window.

#include <string_view>

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

inline constexpr std::string_view kMainWebviewLabel = "main";
inline constexpr std::string_view kRestrictedMessage =
    "desktop controls are restricted to the main product window";

// Success when `webview` is labelled `main` and its current URL is a product
// URL; otherwise kRestrictedMessage, or the shell's text when the URL cannot
// be read. Any thread (it reads the label and URL through the handle).
Status authorize(const shell::Webview& webview);

}  // namespace kestrimo::desktop_chrome
