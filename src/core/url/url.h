#pragma once
// A URL parser that follows the WHATWG URL Standard exactly: the basic URL
// parser with an optional base, the serializer, host parsing (IDNA UTS #46
// through ICU, IPv4 in every accepted notation, IPv6, opaque hosts) and the
// application/x-www-form-urlencoded parser.
//
// Every security decision on URLs in KESTRIMO (the runtime's loopback address,
// product pages, browser destinations, the authorization entry) is made on a
// `Url` produced here, never on raw text.
//
// Any thread may call these functions at any time: they keep no state (ICU's
// IDNA data is loaded once and only read). Input is UTF-8; invalid bytes are
// read as U+FFFD. The failure texts are listed in core/url/failure_texts.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace kestrimo::url {

class Url {
 public:
  // Scheme in lower case, without the trailing ':' ("http").
  const std::string& scheme() const { return scheme_; }
  // Percent-encoded user name and password; empty when absent.
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // Serialized host ("127.0.0.1", "[::1]", "example.com", an opaque host, or
  // "" for an empty host); nullopt when the URL has no host at all.
  const std::optional<std::string>& host() const { return host_; }
  // Port; nullopt when absent or equal to the scheme's default port.
  std::optional<std::uint16_t> port() const { return port_; }
  // True when the path is opaque (e.g. "mailto:x", "about:blank").
  bool has_opaque_path() const { return opaque_path_; }
  // Serialized path ("/a/b", or the opaque path text).
  std::string path() const;
  // Query and fragment without their leading '?' / '#'; nullopt when absent
  // (an URL ending in '#' has an empty, present fragment).
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  bool is_special() const;

  // The URL serializer, with and without the fragment.
  std::string href() const;
  std::string href_without_fragment() const;
  // ASCII serialization of the origin ("null" for opaque origins).
  std::string origin() const;

  // The URL API's component getters (as in JavaScript's URL object).
  std::string protocol() const;   // "http:"
  std::string host_port() const;  // `host` getter: "127.0.0.1:8080"
  std::string hostname() const;   // host or ""
  std::string port_string() const;
  std::string pathname() const;
  std::string search() const;     // "" or "?q"
  std::string hash() const;       // "" or "#f"

  friend bool operator==(const Url&, const Url&) = default;

 private:
  friend class Parser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::vector<std::string> path_segments_;  // or the single opaque path
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The basic URL parser. On failure the message is a short English text such
// as "relative URL without a base" or "invalid port number".
Result<Url> parse(std::string_view input, const Url* base = nullptr);
Result<Url> parse(std::string_view input, std::string_view base);

// `parse` without a base, keeping the last input and its outcome: a caller
// that asks about the same address over and over (every command a page sends
// is judged on that page's URL) parses it once. Not shared between threads;
// the reference is good until the next call.
class ParseMemo {
 public:
  const Result<Url>& parse(std::string_view input);

 private:
  std::string input_;
  std::optional<Result<Url>> outcome_;
};

// The application/x-www-form-urlencoded parser: name/value pairs in order,
// percent-decoded, '+' read as a space.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(
    std::string_view input);

}  // namespace kestrimo::url
