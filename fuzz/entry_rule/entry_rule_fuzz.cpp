// libFuzzer target for the external entry rule: the only check between a
// page's `desktop_open_external` text and the user's default browser.
//
// The bytes are tried twice: as the whole URL text, and as the query of the
// authorization entry's own address, so that the query rule is reached
// without first guessing the host. Properties of every accepted URL:
//   - what gets opened (the serialisation) goes to https://auth.kestrimo.com
//     at the entry path, carries no user information and no fragment, and
//     holds only the three query names, each once, with `client` "desktop"
//     and tokens in the URL-safe base64 alphabet;
//   - parsing that serialisation again gives the same URL, which the rule
//     accepts again, so the browser opens what was checked.
// Every refusal is the parser's failure or the rule's one message.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/text/utf8.h"
#include "external_url/entry_rule.h"

namespace {

using namespace kestrimo;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool is_token(const std::string& value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_';
  });
}

void check_accepted(const url::Url& entry) {
  const std::string href = entry.href();
  const std::string origin = "https://" + std::string(external_url::kAuthorizationHost);
  require(href.starts_with(origin));
  require(href[origin.size()] == '/' || href[origin.size()] == ':');
  require(href.find('#') == std::string::npos && href.find('@') == std::string::npos);
  require(entry.path() == external_url::kAuthorizationPath && entry.query().has_value());

  std::set<std::string> names;
  for (const auto& [name, value] : url::parse_form_urlencoded(*entry.query())) {
    require(names.insert(name).second);
    if (name == "client") {
      require(value == "desktop");
    } else {
      require((name == "handoff" || name == "challenge") && is_token(value));
    }
  }
  require(names.size() == 3);

  const auto again = url::parse(href);
  require(again.has_value() && *again == entry);
  require(external_url::is_authorization_entry(*again));
}

void check(std::string_view text) {
  const auto entry = external_url::parse_authorization_entry(text);
  if (entry) {
    check_accepted(*entry);
    return;
  }
  require(text::is_valid_utf8(entry.error()));
  // A URL that parses but fails the rule gets the rule's message, never the
  // parser's.
  if (url::parse(text)) {
    require(entry.error() == external_url::kNotAuthorizationEntryMessage);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check(text);
  static const std::string kEntry = "https://" + std::string(external_url::kAuthorizationHost) +
                                    std::string(external_url::kAuthorizationPath) + "?";
  check(kEntry + std::string(text));
  return 0;
}
