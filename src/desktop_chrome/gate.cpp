/*
 * Admits a chrome command by the webview's label first, so other webviews are refused before their
 * URL is read, and then by the current page's URL.
 */
#include "desktop_chrome/gate.h"

#include "desktop_chrome/product_url.h"

namespace kestrimo::desktop_chrome {

Status authorize(const shell::Webview& webview) {
  if (webview.label() != kMainWebviewLabel) return fail(std::string(kRestrictedMessage));
  auto current = webview.url();
  if (!current) return fail(current.error());
  if (!is_product_url(std::string_view(*current))) return fail(std::string(kRestrictedMessage));
  return ok();
}

}  // namespace kestrimo::desktop_chrome
