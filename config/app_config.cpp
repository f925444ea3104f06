/*
 * Holds the application's single compiled-in configuration and answers permission questions
 * against its grants. A grant applies to a webview when its window label matches and its page set
 * contains the page's URL. A permission is allowed when at least one such grant lists it. Nothing
 * is merged across grants: each grant is checked on its own.
 */
#include "config/app_config.h"

#include <algorithm>
#include <string>

#include "shell/embedded.h"

namespace kestrimo::config {

namespace {

// The embedded-page grant fills four of its eight permission slots and the product-page grant
// fills seven. The remaining slots stay as empty string_views.
constexpr AppConfig kConfig{
    .identity =
        {
            .product_name = "KESTRIMO",
            .version = "0.1.0",
            .identifier = "com.norvale.kestrimo",
            .package_name = "kestrimo",
            .authors = "Pelorin",
            .description = "KESTRIMO desktop shell built on Pelorin Harness",
        },
    .windows = {WindowDefinition{
        .label = "main",
        .start_page = "index.html",
        .title = "KESTRIMO",
        .size = {1440, 900},
        .min_size = {1024, 680},
        .max_size = std::nullopt,
    }},
    .development_server = "http://127.0.0.1:3000/",
    .icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
              "icons/icon.icns", "icons/icon.ico"},
    .grants =
        {
            // The shell's default set for its own pages. Maximizing from a
            // drag region is not listed here: it travels with start-dragging,
            // which the product-page grant gives the embedded pages too.
            Grant{
                .name = "embedded-page",
                .window_label = "main",
                .pages = PageSet::EmbeddedPages,
                .permissions = {"core:app:default", "core:event:default",
                                "core:window:default", "core:webview:default"},
            },
            Grant{
                .name = "product-page",
                .window_label = "main",
                .pages = PageSet::LoopbackHttpAndEmbedded,
                .permissions = {"allow-desktop-begin-resize", "allow-desktop-browser",
                                "allow-desktop-open-external",
                                "allow-desktop-set-sidebar-appearance",
                                "allow-desktop-sync-traffic-lights", kSetZoomPermission,
                                kStartDraggingPermission},
            },
        },
};

// Both conditions must hold. A grant for another window never applies, even on a matching page.
bool grant_covers(const Grant& grant, std::string_view window_label, const url::Url& page) {
  return grant.window_label == window_label && page_set_contains(grant.pages, page);
}

}  // namespace

const AppConfig& app_config() { return kConfig; }

bool page_set_contains(PageSet pages, const url::Url& page) {
  // Scheme and host are compared as exact strings, so a page on the embedded scheme with any other
  // host is not embedded.
  const bool embedded = page.scheme() == shell::kEmbeddedScheme && page.host() == shell::kEmbeddedHost;
  switch (pages) {
    case PageSet::EmbeddedPages:
      return embedded;
    case PageSet::LoopbackHttpAndEmbedded:
      return embedded || (page.scheme() == "http" && page.host() == "127.0.0.1");
  }
  // Reached only for a value outside the enum's two named cases.
  return false;
}

// True for a page covered by any grant, even one whose grants together list nothing it asks for.
bool is_covered(const AppConfig& config, std::string_view window_label, const url::Url& page) {
  return std::ranges::any_of(config.grants,
                             [&](const Grant& grant) { return grant_covers(grant, window_label, page); });
}

bool is_permitted(const AppConfig& config, std::string_view window_label, const url::Url& page,
                  std::string_view permission) {
  // Without this check, an empty permission would match the empty padding slots of any covering
  // grant.
  if (permission.empty()) return false;  // the grants' unused slots are empty
  return std::ranges::any_of(config.grants, [&](const Grant& grant) {
    return grant_covers(grant, window_label, page) &&
           std::ranges::find(grant.permissions, permission) != grant.permissions.end();
  });
}

}  // namespace kestrimo::config
