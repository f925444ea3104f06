/*
 * Decides whether a parsed URL is the authorization entry that may open externally. The URL's
 * parts are checked in a fixed order, then its query, which read_query splits into the three
 * allowed names and valid_token checks.
 */
#include "external_url/entry_rule.h"

#include <algorithm>
#include <optional>
#include <string>

namespace kestrimo::external_url {
namespace {

constexpr std::size_t kHandoffMinBytes = 32;
constexpr std::size_t kChallengeMinBytes = 43;
// Both tokens share this upper bound; only their minimum lengths differ.
constexpr std::size_t kTokenMaxBytes = 128;

// No '=' is accepted, so padded base64 fails.
bool is_url_safe_base64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool valid_token(const std::optional<std::string>& value,
                 std::size_t min_bytes) {
  return value.has_value() && value->size() >= min_bytes &&
         value->size() <= kTokenMaxBytes &&
         std::all_of(value->begin(), value->end(), is_url_safe_base64);
}

struct EntryQuery {
  std::optional<std::string> client;
  std::optional<std::string> handoff;
  std::optional<std::string> challenge;
};

// Splits the query into the three known names; nullopt at the first unknown
// or repeated name.
std::optional<EntryQuery> read_query(const url::Url& candidate) {
  EntryQuery query;
  // A URL without a query yields three empty slots, which then fail the client test.
  if (!candidate.query()) return query;
  for (auto& [name, value] : url::parse_form_urlencoded(*candidate.query())) {
    std::optional<std::string>* slot = nullptr;
    if (name == "client") slot = &query.client;
    if (name == "handoff") slot = &query.handoff;
    if (name == "challenge") slot = &query.challenge;
    // Names are compared after decoding; for client=desktop&client=desktop, nullopt is returned at
    // the second pair.
    if (slot == nullptr || slot->has_value()) return std::nullopt;
    *slot = std::move(value);
  }
  return query;
}

}  // namespace

bool is_authorization_entry(const url::Url& candidate) {
  if (candidate.scheme() != "https") return false;
  if (candidate.host() != kAuthorizationHost) return false;
  if (!candidate.username().empty() || !candidate.password().empty()) {
    return false;
  }
  if (candidate.path() != kAuthorizationPath) return false;
  if (candidate.fragment().has_value()) return false;
  const auto query = read_query(candidate);
  // An absent client is nullopt and never equals desktop.
  return query.has_value() && query->client == "desktop" &&
         valid_token(query->handoff, kHandoffMinBytes) &&
         valid_token(query->challenge, kChallengeMinBytes);
}

Result<url::Url> parse_authorization_entry(std::string_view text) {
  auto candidate = url::parse(text);
  // The parser's own error text is passed on unchanged.
  if (!candidate) return fail(std::move(candidate.error()));
  if (!is_authorization_entry(*candidate)) {
    return fail(std::string(kNotAuthorizationEntryMessage));
  }
  return candidate;
}

}  // namespace kestrimo::external_url
