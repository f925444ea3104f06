#pragma once
// KESTRIMO's fixed configuration: identity, the one window definition, the
// embedded pages, the icons and the permission grants. Compiled in; nothing
// here is read from files, the command line or the environment. lib maps it
// onto the window shell's options and enforces the grants.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace kestrimo::config {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;  // also names the per-user data and log folders
  std::string_view package_name;
  std::string_view authors;
  std::string_view description;
};

struct Size {
  int width = 0;
  int height = 0;
};

enum class Theme { Light, Dark };

// The window and its webview, as the application creates them. No position
// is given: the window manager places the window (it is not centred).
struct WindowDefinition {
  std::string_view label;
  std::string_view start_page;  // an embedded asset path, e.g. "index.html"
  std::string_view title;
  Size size;
  Size min_size;
  std::optional<Size> max_size;
  bool create_at_start = false;
  bool visible = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool overlay_title_bar = true;
  bool title_hidden = true;
  bool transparent = true;
  bool shadow = true;
  Theme theme = Theme::Light;
  bool fullscreen = false;
  bool maximized = false;
  bool focused = true;
  bool focusable = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool file_drop = true;
};

// Which pages a grant covers.
enum class PageSet {
  EmbeddedPages,           // the application's own embedded assets
  LoopbackHttpAndEmbedded  // "http://127.0.0.1:*/*" and the embedded pages
};

struct Grant {
  std::string_view name;
  std::string_view window_label;
  PageSet pages;
  std::array<std::string_view, 8> permissions;  // unused slots are empty
};

struct AppConfig {
  Identity identity;
  std::array<WindowDefinition, 1> windows;
  std::string_view development_server;  // not used by release builds
  std::array<std::string_view, 5> icons;
  std::array<Grant, 2> grants;
};

const AppConfig& app_config();

// The shell's built-in commands act under these permissions. Starting a
// window drag also covers a drag region's double-click maximize toggle:
// both are the title-bar gestures of a drag region, carried by one command.
inline constexpr std::string_view kStartDraggingPermission = "core:window:allow-start-dragging";
inline constexpr std::string_view kSetZoomPermission = "core:webview:allow-set-webview-zoom";

// Whether `page` is one of the pages of `pages`. The embedded pages are those
// under the shell's embedded scheme and host (shell/embedded.h).
// "http://127.0.0.1:*/*" is matched as a URL pattern: scheme "http",
// serialized host exactly "127.0.0.1" (so any IPv4 notation of it, but not
// "localhost", 127.0.0.2 or [::1]), any port including the default, any
// path, query and fragment.
bool page_set_contains(PageSet pages, const url::Url& page);

// Whether some grant of `config` is bound to the window `window_label` and
// covers `page`, whatever it allows.
bool is_covered(const AppConfig& config, std::string_view window_label, const url::Url& page);

// Whether a webview in the window labelled `window_label`, showing `page`,
// may use `permission`: some grant of `config` is bound to that window,
// covers the page and lists the permission.
bool is_permitted(const AppConfig& config, std::string_view window_label, const url::Url& page,
                  std::string_view permission);

}  // namespace kestrimo::config
