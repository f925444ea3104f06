/*
 * Translates the fixed configuration's identity and main window definition into the shell's option
 * structs. Most fields are copied straight across, sizes become doubles and the theme is mapped
 * from the config enum. The backdrop, the button names, the bridge and the start URL are set here
 * instead of being taken from the definition. Embedded assets are served by looking up the path in
 * the startup bundle and choosing a MIME type from its extension.
 */
#include "lib/app_options.h"

#include <string>

#include "embedded/startup_page.h"
#include "lib/page_scripts.h"
#include "shell/embedded.h"

namespace kestrimo::lib {
namespace {

shell::Size points(config::Size size) {
  // Integer config sizes become the shell's double points; for example, 1200 by 800 becomes 1200.0
  // by 800.0.
  return shell::Size{static_cast<double>(size.width), static_cast<double>(size.height)};
}

std::string_view mime_type(std::string_view path) {
  // Only these three suffixes are recognised, and case-sensitively; any other path, for example
  // "/logo.png", is served as application/octet-stream.
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

std::optional<shell::EmbeddedAsset> find_embedded_asset(std::string_view path) {
  auto data = startup::find(path);
  // A path missing from the startup bundle yields no asset.
  if (!data) return std::nullopt;
  return shell::EmbeddedAsset{.data = *data, .mime_type = mime_type(path)};
}

}  // namespace

shell::AppOptions app_options(const config::AppConfig& config, const LaunchOptions& launch) {
  return shell::AppOptions{
      .identifier = std::string(config.identity.identifier),
      .product_name = std::string(config.identity.product_name),
      .package_name = std::string(config.identity.package_name),
      .embedded_asset = find_embedded_asset,
      .automation = launch.automation,
      .web_extensions_dir = {},  // the shell's own place, in the resource folder
  };
}

shell::WindowOptions window_options(const config::WindowDefinition& definition) {
  shell::WindowOptions options;
  options.label = std::string(definition.label);
  options.title = std::string(definition.title);
  options.size = points(definition.size);
  options.min_size = points(definition.min_size);
  // The maximum size is optional in the definition, and without one the shell's default is left as
  // it is.
  if (definition.max_size) options.max_size = points(*definition.max_size);
  options.visible = definition.visible;
  options.resizable = definition.resizable;
  options.maximizable = definition.maximizable;
  options.minimizable = definition.minimizable;
  options.closable = definition.closable;
  options.decorations = definition.decorations;
  options.overlay_title_bar = definition.overlay_title_bar;
  options.title_hidden = definition.title_hidden;
  options.transparent = definition.transparent;
  options.shadow = definition.shadow;
  // Any theme other than Dark maps to Light.
  options.theme = definition.theme == config::Theme::Dark ? shell::Theme::Dark : shell::Theme::Light;
  options.fullscreen = definition.fullscreen;
  options.maximized = definition.maximized;
  options.focused = definition.focused;
  options.focusable = definition.focusable;
  options.always_on_top = definition.always_on_top;
  options.always_on_bottom = definition.always_on_bottom;
  options.all_workspaces = definition.visible_on_all_workspaces;
  options.skip_taskbar = definition.skip_taskbar;
  options.content_protected = definition.content_protected;
  // The page leaves its sidebar rail transparent for the material to show.
  options.backdrop = shell::WindowBackdrop::Sidebar;
  options.buttons = window_buttons(definition);
  return options;
}

// The document-start scripts and the command bridge are turned on for every webview built here,
// and automation follows the command line.
shell::WebviewOptions webview_options(const config::WindowDefinition& definition, const LaunchOptions& launch) {
  // Release builds always start on the embedded page; the configuration's
  // development server is not used.
  return shell::WebviewOptions{
      .label = std::string(definition.label),
      .url = shell::embedded_url(definition.start_page),
      .scripts = document_start_scripts(),
      .hooks = {},
      .bridge = true,
      .transparent = definition.transparent,
      .file_drop = definition.file_drop,
      .focused = definition.focused,
      .automation = launch.automation,
  };
}

shell::WindowButtons window_buttons(const config::WindowDefinition& definition) {
  // Maximize needs both resizable and maximizable, so a fixed-size window gets no maximize button
  // even when maximizable is set; the accessible names are fixed strings.
  return {.close = definition.closable,
          .minimize = definition.minimizable,
          .maximize = definition.resizable && definition.maximizable,
          .close_name = "关闭",
          .minimize_name = "最小化",
          .maximize_name = "最大化"};
}

}  // namespace kestrimo::lib
