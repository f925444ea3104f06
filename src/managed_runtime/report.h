#pragma once
// The end of the start, either way: the runtime's interface loaded into the
// main webview, or a failure text handed to the startup page; then the
// hidden main window is shown, once the page has drawn its first frame with
// that content (so the window never appears empty), or after
// kRevealWithoutPaintAfter if it has not by then.
//
// Threads: callable from any thread. They only build a text and post a task
// to the main thread, which does all webview work; a task posted after the
// event loop has ended is dropped without a report. Each task owns its own
// clone of the application handle. A task whose `cancelled` token has been
// stopped by the time it runs (the application is exiting) does nothing.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/url/url.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

// A page that takes longer than this to draw never keeps the window hidden.
inline constexpr std::chrono::milliseconds kRevealWithoutPaintAfter{4000};

// "window.kestrimoStartupFailed?.(<text as a JSON string>);": the startup
// page shows the text after its own prefix; a page without the hook ignores
// the call.
std::string failure_script(std::string_view text);

// Navigates the main webview to `address`; if the webview refuses, shows
// "无法打开本地 Agent 页面：<the shell's error>" on the startup page instead.
// Reveals the main window either way. Called by the wait thread.
void reveal_runtime(const shell::AppHandle& app, url::Url address, std::stop_token cancelled = {});

// Evaluates failure_script(text) once in the main webview and reveals the
// main window. Called by `start` (main thread, so it runs at once) and by
// the wait thread.
void show_startup_failure(const shell::AppHandle& app, std::string_view text,
                          std::stop_token cancelled = {});

}  // namespace kestrimo::managed_runtime
