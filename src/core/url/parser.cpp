// The basic URL parser: input preparation, the run loop, and the states up
// to the port. The file, path, query and fragment states are in
// parser_path.cpp.

#include "core/url/parser.h"

#include <cstring>

#include "core/url/code_points.h"
#include "core/url/failure_texts.h"
#include "core/url/host.h"
#include "core/url/percent_encoding.h"
#include "core/text/utf8.h"

namespace kestrimo::url {

namespace detail {

// Exactly two bytes: "C:" and "c|" match, "C:/" and ":C" do not.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// Returns nullopt for file and every other scheme, so the comparison in port() never matches them
// and an explicit port is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" ||
         scheme == "wss" || scheme == "ftp";
}

}  // namespace detail

using namespace detail;

namespace {

// Tabs and newlines are rare in URLs, so eight bytes at a time are first
// tested for any byte below 0x0E (a word trick that is exact for ASCII).
bool contains_tab_or_newline(std::string_view input) {
  std::size_t i = 0;
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, input.data() + i, sizeof chunk);
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    // Tab (0x09), LF (0x0A) and CR (0x0D) are all below 0x0E. A non-zero result only marks a chunk
    // that may hold such a byte, and the loop below confirms it with the exact test.
    if (((chunk - kOnes * 0x0E) & ~chunk & (kOnes * 0x80)) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k) {
      if (is_ascii_tab_or_newline(input[k])) return true;
    }
  }
  // The tail holds fewer than eight bytes: for a 19-byte input the chunks cover bytes 0 to 15 and
  // this loop checks 16 to 18.
  for (; i < input.size(); ++i) {
    if (is_ascii_tab_or_newline(input[i])) return true;
  }
  return false;
}

}  // namespace

// Preparation runs in this order: repair invalid UTF-8, trim C0 controls and spaces from both
// ends, then drop tabs and newlines anywhere. decoded and without_tabs are locals, so the views
// that input points into stay alive until run() returns.
Result<Url> Parser::parse(std::string_view input, const Url* base) {
  std::string decoded;
  if (!text::is_valid_utf8(input)) {
    decoded = text::to_valid_utf8(input);
    input = decoded;
  }
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);
  // A copy is made only when a tab or newline is present; otherwise input keeps viewing the
  // trimmed text.
  std::string without_tabs;
  if (contains_tab_or_newline(input)) {
    without_tabs.reserve(input.size());
    for (char c : input) {
      if (!is_ascii_tab_or_newline(c)) without_tabs.push_back(c);
    }
    input = without_tabs;
  }
  return Parser(input, base).run();
}

// A handler re-reads the current byte in the next state by decrementing pointer_, skips bytes by
// incrementing it, or restarts at index 0 by setting it to -1. Once pointer_ reaches the size, the
// end is delivered as kEof and the loop stops after that handler, unless the handler stepped back,
// in which case the next state sees kEof too.
Result<Url> Parser::run() {
  const auto size = static_cast<std::ptrdiff_t>(input_.size());
  while (true) {
    // The cast maps bytes 0x80 to 0xFF to 128 to 255, so none of them can equal kEof.
    const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
    bool ok = true;
    switch (state_) {
      case State::kSchemeStart: ok = scheme_start(c); break;
      case State::kScheme: ok = scheme(c); break;
      case State::kNoScheme: ok = no_scheme(c); break;
      case State::kSpecialRelativeOrAuthority: ok = special_relative_or_authority(c); break;
      case State::kPathOrAuthority: ok = path_or_authority(c); break;
      case State::kRelative: ok = relative(c); break;
      case State::kRelativeSlash: ok = relative_slash(c); break;
      case State::kSpecialAuthoritySlashes: ok = special_authority_slashes(c); break;
      case State::kSpecialAuthorityIgnoreSlashes: ok = special_authority_ignore_slashes(c); break;
      case State::kAuthority: ok = authority(c); break;
      case State::kHost: ok = host(c); break;
      case State::kPort: ok = port(c); break;
      case State::kFile: ok = file(c); break;
      case State::kFileSlash: ok = file_slash(c); break;
      case State::kFileHost: ok = file_host(c); break;
      case State::kPathStart: ok = path_start(c); break;
      case State::kPath: ok = path(c); break;
      case State::kOpaquePath: ok = opaque_path(c); break;
      case State::kQuery: ok = query(c); break;
      case State::kFragment: ok = fragment(c); break;
    }
    // The first handler that fails ends the parse with its recorded text, and no partial Url is
    // returned.
    if (!ok) return kestrimo::fail(std::move(failure_));
    if (pointer_ >= size) break;
    ++pointer_;
  }
  return std::move(url_);
}

bool Parser::fail(std::string_view text) {
  failure_ = std::string(text);
  return false;
}

bool Parser::fail(std::string text) {
  failure_ = std::move(text);
  return false;
}

// special_ is computed before the move. Later uses of special_, such as backslash handling in
// ends_authority, follow the scheme set here, including one taken from the base.
void Parser::set_scheme(std::string scheme) {
  special_ = is_special_scheme(scheme);
  url_.scheme_ = std::move(scheme);
}

bool Parser::ends_authority(int c) const {
  return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
}

// The result is empty when the current byte is the last one; with pointer_ at -1 it is the whole
// input.
std::string_view Parser::remaining() const {
  const auto next = static_cast<std::size_t>(pointer_ + 1);
  return next < input_.size() ? input_.substr(next) : std::string_view();
}

// Copies the credentials, host and port only; the callers set the scheme, path and query.
void Parser::copy_authority_from_base() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

// Anything other than a letter, including an empty input, sends the same byte to the no-scheme
// state.
bool Parser::scheme_start(int c) {
  if (c != kEof && is_ascii_alpha(static_cast<char>(c))) {
    buffer_.push_back(ascii_lower(static_cast<char>(c)));
    state_ = State::kScheme;
  } else {
    state_ = State::kNoScheme;
    --pointer_;
  }
  return true;
}

bool Parser::scheme(int c) {
  if (c != kEof && (is_ascii_alphanumeric(static_cast<char>(c)) || c == '+' || c == '-' || c == '.')) {
    buffer_.push_back(ascii_lower(static_cast<char>(c)));
    return true;
  }
  // For "ab/c" the '/' clears the buffer, and pointer_ = -1 makes the loop's increment restart at
  // index 0.
  if (c != ':') {
    // Not a scheme after all: read the whole input again as relative.
    buffer_.clear();
    state_ = State::kNoScheme;
    pointer_ = -1;
    return true;
  }
  set_scheme(std::move(buffer_));
  buffer_.clear();
  if (url_.scheme_ == "file") {
    state_ = State::kFile;
  } else if (special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
    state_ = State::kSpecialRelativeOrAuthority;
  } else if (special_) {
    state_ = State::kSpecialAuthoritySlashes;
  } else if (remaining().starts_with('/')) {
    state_ = State::kPathOrAuthority;
    ++pointer_;
  } else {
    url_.opaque_path_ = true;
    // Segment 0 starts empty because the opaque-path state appends to it.
    url_.path_segments_.assign(1, std::string());
    state_ = State::kOpaquePath;
  }
  return true;
}

bool Parser::no_scheme(int c) {
  // The first byte is checked here. Against an opaque-path base only "#..." resolves, keeping the
  // base's path and query.
  if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
    return fail(failure::kRelativeWithoutBase);
  }
  if (base_->opaque_path_) {
    set_scheme(base_->scheme_);
    url_.opaque_path_ = true;
    url_.path_segments_ = base_->path_segments_;
    url_.query_ = base_->query_;
    begin_fragment();
    return true;
  }
  state_ = base_->scheme_ == "file" ? State::kFile : State::kRelative;
  --pointer_;
  return true;
}

bool Parser::special_relative_or_authority(int c) {
  // Both slashes are skipped: ++pointer_ takes one and the loop's increment takes the other.
  if (c == '/' && remaining().starts_with('/')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    ++pointer_;
  } else {
    state_ = State::kRelative;
    --pointer_;
  }
  return true;
}

bool Parser::path_or_authority(int c) {
  if (c == '/') {
    state_ = State::kAuthority;
  } else {
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

bool Parser::relative(int c) {
  // The fragment is never inherited. A leading slash leaves the path and query empty for
  // relative_slash.
  set_scheme(base_->scheme_);
  if (c == '/' || (special_ && c == '\\')) {
    state_ = State::kRelativeSlash;
    return true;
  }
  copy_authority_from_base();
  url_.path_segments_ = base_->path_segments_;
  url_.query_ = base_->query_;
  if (c == '?') {
    begin_query();
  } else if (c == '#') {
    begin_fragment();
  } else if (c != kEof) {
    url_.query_.reset();
    shorten_path();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

bool Parser::relative_slash(int c) {
  if (special_ && (c == '/' || c == '\\')) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::kAuthority;
  } else {
    copy_authority_from_base();
    state_ = State::kPath;
    --pointer_;
  }
  return true;
}

bool Parser::special_authority_slashes(int c) {
  state_ = State::kSpecialAuthorityIgnoreSlashes;
  if (c == '/' && remaining().starts_with('/')) {
    ++pointer_;
  } else {
    --pointer_;
  }
  return true;
}

bool Parser::special_authority_ignore_slashes(int c) {
  if (c != '/' && c != '\\') {
    state_ = State::kAuthority;
    --pointer_;
  }
  return true;
}

bool Parser::authority(int c) {
  if (c == '@') {
    // A second '@' belongs to the credentials: "a@b@host" has user "a%40b".
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    // '%' is not in the userinfo set, so an inserted "%40" is copied unchanged. The first ':'
    // across all credential chunks splits user from password, and any later ':' is encoded.
    for (char byte : buffer_) {
      if (byte == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password_ : url_.username_,
                             static_cast<unsigned char>(byte), EncodeSet::kUserinfo);
    }
    buffer_.clear();
  } else if (ends_authority(c)) {
    if (at_sign_seen_ && buffer_.empty()) return fail(failure::kMissingHost);
    // Read the same characters again as the host.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = State::kHost;
  } else {
    buffer_.push_back(static_cast<char>(c));
    // ':' does not stop this run; the host state splits the port off when it re-reads the bytes.
    for (int next = peek(); next != '@' && !ends_authority(next); next = peek()) {
      buffer_.push_back(static_cast<char>(next));
      ++pointer_;
    }
  }
  return true;
}

bool Parser::host(int c) {
  // A ':' inside "[...]" belongs to an IPv6 address. At a terminator the pointer steps back so
  // path_start sees the terminator, and after ':' the port state starts at the first digit.
  const bool port_follows = c == ':' && !inside_brackets_;
  if (port_follows || ends_authority(c)) {
    if (!port_follows) --pointer_;
    if (buffer_.empty() && (port_follows || special_)) return fail(failure::kMissingHost);
    Result<std::string> parsed = detail::parse_host(buffer_, !special_);
    if (!parsed) return fail(std::move(parsed.error()));
    url_.host_ = std::move(*parsed);
    buffer_.clear();
    state_ = port_follows ? State::kPort : State::kPathStart;
    return true;
  }
  if (c == '[') inside_brackets_ = true;
  if (c == ']') inside_brackets_ = false;
  buffer_.push_back(static_cast<char>(c));
  // The run stops at ':', '[' and ']', so the bracket flag stays current: in "[::1]:8080" only the
  // last ':' starts the port.
  for (int next = peek(); next != ':' && next != '[' && next != ']' && !ends_authority(next);
       next = peek()) {
    buffer_.push_back(static_cast<char>(next));
    ++pointer_;
  }
  return true;
}

bool Parser::port(int c) {
  if (c != kEof && is_ascii_digit(static_cast<char>(c))) {
    buffer_.push_back(static_cast<char>(c));
    return true;
  }
  // "h:8a" fails here.
  if (!ends_authority(c)) return fail(failure::kInvalidPort);
  if (!buffer_.empty()) {
    std::uint32_t value = 0;
    for (char digit : buffer_) {
      value = value * 10 + static_cast<std::uint32_t>(digit - '0');
      // The value is checked after each digit, so it stays below 655360 and cannot overflow.
      // "65536" fails and "080" is 80.
      if (value > 65535) return fail(failure::kInvalidPort);
    }
    const auto port_number = static_cast<std::uint16_t>(value);
    if (default_port(url_.scheme_) == port_number) {
      url_.port_.reset();
    } else {
      url_.port_ = port_number;
    }
    buffer_.clear();
  }
  state_ = State::kPathStart;
  --pointer_;
  return true;
}

}  // namespace kestrimo::url
