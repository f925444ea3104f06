#pragma once
// KESTRIMO's fixed configuration: identity, the one window definition, the
// embedded pages, the icons and the permission grants. Compiled in; nothing
// here is read from files, the command line or the environment.

#include <array>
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

struct WindowDefinition {
  std::string_view label;
  std::string_view start_page;  // an embedded asset path, e.g. "index.html"
  std::string_view title;
  Size size;
  Size min_size;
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
  bool focused = true;
  bool file_drop = true;
  bool dark_theme = false;
};

// Which page may call which command. Enforced by the command bridge.
enum class PageSet {
  EmbeddedPages,         // the application's own embedded assets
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

// Scheme under which the shell serves the embedded pages (never "kestrimo",
// which is the deep-link scheme), and the URL of the start page.
inline constexpr std::string_view kEmbeddedScheme = "kestrimo-app";
// The host is under the reserved ".invalid" top-level domain, so no network
// page can ever be served from it: pages are recognised as the shell's own by
// that host too.
inline constexpr std::string_view kEmbeddedHost = "kestrimo.invalid";

const AppConfig& app_config();

// "kestrimo-app://kestrimo.invalid/<asset>" for an embedded asset path such as "index.html".
std::string embedded_url(std::string_view asset);

// The shell's built-in command that starts dragging a window; the window
// shell's drag-region attribute acts under the same permission.
inline constexpr std::string_view kStartDraggingPermission = "core:window:allow-start-dragging";

// Whether `page` is one of the pages of `pages`. The embedded pages are those
// under kEmbeddedScheme and kEmbeddedHost. "http://127.0.0.1:*/*" is matched
// as a URL pattern: scheme "http", serialized host exactly "127.0.0.1" (so
// any IPv4 notation of it, but not "localhost", 127.0.0.2 or [::1]), any
// port including the default, any path, query and fragment.
bool page_set_contains(PageSet pages, const url::Url& page);

// Whether a webview in the window labelled `window_label`, showing `page`,
// may use `permission`: some grant of `config` is bound to that window,
// covers the page and lists the permission.
bool is_permitted(const AppConfig& config, std::string_view window_label, const url::Url& page,
                  std::string_view permission);

}  // namespace kestrimo::config
