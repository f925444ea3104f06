/*
 * Checks an open request in two stages, first the calling webview and then the URL through
 * parse_authorization_entry, and hands the parsed URL to the shell's opener; the first stage that
 * fails answers `done` at once.
 */
#include "external_url/open_external.h"

#include <string>

#include "desktop_chrome/product_url.h"
#include "external_url/entry_rule.h"

namespace kestrimo::external_url {
namespace {

Status check_caller(const shell::Webview& caller) {
  if (caller.label() != "main") return fail(std::string(kRequiresMainProductWebviewMessage));
  auto current = caller.url();
  // A URL the shell cannot read refuses with the shell's own error text, not the main-webview
  // message.
  if (!current) return fail(current.error());
  if (!desktop_chrome::is_product_url(std::string_view(*current))) {
    return fail(std::string(kRequiresMainProductWebviewMessage));
  }
  return ok();
}

}  // namespace

void open_external(shell::App& app, const shell::Webview& caller, std::string_view url,
                   std::function<void(Status)> done) {
  if (auto allowed = check_caller(caller); !allowed) return done(allowed);
  auto entry = parse_authorization_entry(url);
  if (!entry) return done(fail(entry.error()));
  // What opens is the parser's serialisation, never the page's own text.
  app.open_url(entry->href(), std::move(done));
}

}  // namespace kestrimo::external_url
