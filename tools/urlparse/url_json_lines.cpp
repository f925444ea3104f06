/*
 * Reads one JSON request line into an input and an optional base, runs it through the URL parser,
 * and renders the outcome as ordered JSON. A line is first made valid UTF-8, then lone surrogate
 * escapes inside string literals are rewritten, and only then is it parsed by nlohmann-json with
 * exceptions off. describe takes the Result that parse_request returns.
 */
#include "tools/urlparse/url_json_lines.h"

#include "core/url/code_points.h"
#include "core/text/utf8.h"

namespace kestrimo::urlparse {
namespace {

// The value of "\uXXXX" starting at `text[i]`, or -1 when there is none.
int unicode_escape_at(std::string_view text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int value = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!url::detail::is_ascii_hex_digit(text[k])) return -1;
    value = value * 16 + url::detail::hex_value(text[k]);
  }
  return value;
}

bool is_high_surrogate(int unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(int unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogate_escapes(std::string_view json_text) {
  std::string out;
  out.reserve(json_text.size());
  // Tracks whether the scan is inside a JSON string literal, so escapes are rewritten only there;
  // an escaped quote never toggles it because the two-character escape path consumes it.
  bool in_string = false;
  std::size_t i = 0;
  while (i < json_text.size()) {
    const char c = json_text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      out.push_back(c);
      ++i;
      continue;
    }
    // A backslash as the final character has nothing to escape and is copied alone.
    if (c != '\\' || i + 1 >= json_text.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    const int unit = unicode_escape_at(json_text, i);
    if (unit < 0) {  // another escape, such as \" or \\: copy both characters
      out.append(json_text.substr(i, 2));
      i += 2;
      continue;
    }
    // A high escape followed directly by a low escape is a valid pair and is copied whole as
    // twelve characters; a -1 from unicode_escape_at is never a low surrogate.
    if (is_high_surrogate(unit) && is_low_surrogate(unicode_escape_at(json_text, i + 6))) {
      out.append(json_text.substr(i, 12));
      i += 12;
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      out += "\\uFFFD";
    } else {
      out.append(json_text.substr(i, 6));
    }
    i += 6;
  }
  return out;
}

Result<Request> read_request(std::string_view line) {
  const std::string text = replace_lone_surrogate_escapes(text::to_valid_utf8(line));
  // With exceptions off, malformed text yields a discarded value, which is neither a string nor an
  // array, so it falls through to the failure.
  const nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_string()) return Request{value.get<std::string>(), std::nullopt};
  if (value.is_array() && value.size() == 2 && value[0].is_string() &&
      (value[1].is_string() || value[1].is_null())) {
    Request request{value[0].get<std::string>(), std::nullopt};
    if (value[1].is_string()) request.base = value[1].get<std::string>();
    return request;
  }
  return fail("expected a JSON string or an [input, base] array");
}

nlohmann::ordered_json describe(const Result<url::Url>& parsed) {
  nlohmann::ordered_json out;
  // A failure carries only its error text, with no URL fields.
  if (!parsed) {
    out["failure"] = parsed.error();
    return out;
  }
  const url::Url& url = *parsed;
  out["href"] = url.href();
  out["protocol"] = url.protocol();
  out["username"] = url.username();
  out["password"] = url.password();
  out["host"] = url.host_port();
  out["hostname"] = url.hostname();
  out["port"] = url.port_string();
  out["pathname"] = url.pathname();
  out["search"] = url.search();
  out["hash"] = url.hash();
  out["origin"] = url.origin();
  return out;
}

Result<url::Url> parse_request(const Request& request) {
  // Passes the base as a string_view to select the two-argument parse.
  if (request.base) return url::parse(request.input, std::string_view(*request.base));
  return url::parse(request.input);
}

}  // namespace kestrimo::urlparse
