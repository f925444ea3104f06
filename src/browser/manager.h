#pragma once
// The `desktop_browser` command: the product page opens, places, navigates
// and closes browser views, child webviews of the main window labelled by
// the request's `id`. The views live only in the shell's webview registry;
// this module keeps no table of its own and looks each view up by label.
//
// Threads: the command runs on a worker of the shell's task pool. Every
// window and webview call goes through the shell's handles, which carry it
// out on the main thread; nothing here locks.

#include <string_view>

#include "browser/request.h"
#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::browser {

inline constexpr std::string_view kCallerMessage =
    "Browser controls require the main product webview";
inline constexpr std::string_view kClosedViewMessage = "Browser view is closed";

// Where a view that is created but not yet placed sits: off-screen, 1×1
// points, hidden.
inline constexpr shell::Point kParkedPosition{-10000, -10000};
inline constexpr shell::Size kParkedSize{1, 1};

// Carries out one decoded request for `caller` (the webview that sent it):
// caller test, identity rule, then the action. The first failure is the
// message for the page.
Status run_request(const shell::AppHandle& app, const shell::WebviewRef& caller,
                   const Request& request);

// The whole command: decodes `request` from the page's argument object
// (`arguments_json`), runs it and answers: null on success, the message
// otherwise. Meant to run as a task on the shell's pool.
void desktop_browser(const shell::AppHandle& app, const shell::WebviewRef& caller,
                     std::string_view arguments_json, const shell::Answer& answer);

// Points per page unit for a page whose viewport is `viewport_width` page
// units wide in a window `inner_width` device pixels wide at `scale_factor`
// device pixels per point.
double points_per_page_unit(std::uint32_t inner_width, double scale_factor,
                            double viewport_width);

}  // namespace kestrimo::browser
