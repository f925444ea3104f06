#pragma once
// JSON in and out of the urlparse tool, shared with the URL tests.
//
// Requests are the way JavaScript hands URLs to its parser: UTF-16 strings,
// converted to scalar values on the way in, so a lone surrogate becomes
// U+FFFD. JSON text can carry lone surrogates as "\uD800" escapes, which
// nlohmann-json refuses; `replace_lone_surrogate_escapes` turns them into
// "\uFFFD" first, giving exactly what JavaScript's URL parser would see.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "core/url/url.h"

namespace kestrimo::urlparse {

// `json_text` with every \uD800-\uDFFF escape that is not half of a
// high-low pair replaced by \uFFFD. Everything else is copied unchanged.
std::string replace_lone_surrogate_escapes(std::string_view json_text);

struct Request {
  std::string input;
  std::optional<std::string> base;
};

// One request line: a JSON string (the input) or a two-element array
// [input, base] whose base may be null. Invalid UTF-8 in the line is read as
// U+FFFD. Fails with a description when the line is neither.
Result<Request> read_request(std::string_view line);

// The parse result as the JavaScript URL getters show it: href, protocol,
// username, password, host, hostname, port, pathname, search, hash and
// origin; or {"failure": text}.
nlohmann::ordered_json describe(const Result<url::Url>& parsed);

// Runs `request` through the parser; a base that fails makes the request fail.
Result<url::Url> parse_request(const Request& request);

}  // namespace kestrimo::urlparse
