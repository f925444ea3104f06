#pragma once
// The application menu bar, and what its page-zoom items do.
//
// The bar is the shell's standard one with three page-zoom items at the top
// of View, above a separator and View's standard items:
//   "缩小"     kestrimo-zoom-out    CmdOrCtrl+Minus
//   "放大"     kestrimo-zoom-in     CmdOrCtrl+Shift+Equal
//   "实际大小" kestrimo-zoom-reset  CmdOrCtrl+0
// Choosing one (by mouse or shortcut) calls the zoom control of the chrome
// script in the main webview; the zoom arithmetic and its memory live in the
// page.

#include <array>
#include <optional>
#include <string_view>

#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::desktop_chrome {

struct ZoomItem {
  std::string_view id;
  std::string_view label;
  std::string_view accelerator;
  std::string_view script;  // evaluated in the main webview
};

inline constexpr std::array<ZoomItem, 3> kZoomItems = {{
    {"kestrimo-zoom-out", "缩小", "CmdOrCtrl+Minus", "window.__kestrimoChrome?.zoomOut();"},
    {"kestrimo-zoom-in", "放大", "CmdOrCtrl+Shift+Equal", "window.__kestrimoChrome?.zoomIn();"},
    {"kestrimo-zoom-reset", "实际大小", "CmdOrCtrl+0", "window.__kestrimoChrome?.resetZoom();"},
}};

// Adds the zoom items and a separator at the top of the first top-level
// submenu titled exactly "View" (appending an enabled "View" when there is
// none). Pure: `menu` is the shell's standard bar.
shell::Menu with_zoom_items(shell::Menu menu);

// The menu builder: the shell's standard bar titled "KESTRIMO" with the zoom
// items. Runs once, on the main thread, before any window exists.
Result<shell::Menu> app_menu(const shell::AppHandle& app);

// The script a menu item's id stands for, or nullopt for any other id.
std::optional<std::string_view> zoom_script_for(std::string_view id);

// Menu-event handler: a zoom item evaluates its script in the main webview,
// whichever webview has the focus; other ids are ignored, and so is a
// missing main webview or a failed evaluation. Does not wait for the script.
void on_menu_event(const shell::AppHandle& app, const shell::MenuEvent& event);

}  // namespace kestrimo::desktop_chrome
