// Url's serializer, origin and component getters, and the public parse
// entry points.

#include "core/url/url.h"

#include "core/url/parser.h"

namespace kestrimo::url {

std::string Url::path() const {
  if (opaque_path_) return path_segments_.empty() ? std::string() : path_segments_[0];
  std::string out;
  for (const std::string& segment : path_segments_) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

bool Url::is_special() const { return detail::is_special_scheme(scheme_); }

std::string Url::href_without_fragment() const {
  std::string out = scheme_;
  out.push_back(':');
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out.push_back(':');
        out += password_;
      }
      out.push_back('@');
    }
    out += *host_;
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
  } else if (!opaque_path_ && path_segments_.size() > 1 && path_segments_[0].empty()) {
    // Without "/." the path "//x" would read back as the host "x".
    out += "/.";
  }
  out += path();
  if (query_) {
    out.push_back('?');
    out += *query_;
  }
  return out;
}

std::string Url::href() const {
  std::string out = href_without_fragment();
  if (fragment_) {
    out.push_back('#');
    out += *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL has the origin of the http(s) URL it wraps ("blob:https://a/x");
    // a wrapped file: URL would give its own origin, which is opaque as well.
    Result<Url> inner = parse(path());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    return scheme_ + "://" + host_port();
  }
  // file: and every other scheme have an opaque origin.
  return "null";
}

std::string Url::protocol() const { return scheme_ + ":"; }

std::string Url::host_port() const {
  if (!host_) return {};
  if (!port_) return *host_;
  return *host_ + ":" + std::to_string(*port_);
}

std::string Url::hostname() const { return host_.value_or(std::string()); }

std::string Url::port_string() const { return port_ ? std::to_string(*port_) : std::string(); }

std::string Url::pathname() const { return path(); }

std::string Url::search() const {
  if (!query_ || query_->empty()) return {};
  return "?" + *query_;
}

std::string Url::hash() const {
  if (!fragment_ || fragment_->empty()) return {};
  return "#" + *fragment_;
}

Result<Url> parse(std::string_view input, const Url* base) { return Parser::parse(input, base); }

Result<Url> parse(std::string_view input, std::string_view base) {
  Result<Url> parsed_base = Parser::parse(base, nullptr);
  if (!parsed_base) return parsed_base;
  return Parser::parse(input, &*parsed_base);
}

const Result<Url>& ParseMemo::parse(std::string_view input) {
  if (!outcome_ || input != input_) {
    outcome_ = Parser::parse(input, nullptr);
    input_.assign(input);
  }
  return *outcome_;
}

}  // namespace kestrimo::url
