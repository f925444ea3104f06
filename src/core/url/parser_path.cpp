// The basic URL parser, continued: the file states, the path, the opaque
// path, the query and the fragment.

#include "core/url/code_points.h"
#include "core/url/host.h"
#include "core/url/parser.h"
#include "core/url/percent_encoding.h"

namespace kestrimo::url {

using namespace detail;

namespace {

bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ascii_case_insensitive(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ascii_case_insensitive(segment, ".%2e") ||
         equals_ascii_case_insensitive(segment, "%2e.") ||
         equals_ascii_case_insensitive(segment, "%2e%2e");
}

}  // namespace

bool Parser::at_windows_drive_letter() const {
  const auto start = static_cast<std::size_t>(pointer_);
  if (start >= input_.size()) return false;
  const std::string_view rest = input_.substr(start);
  if (rest.size() < 2 || !is_windows_drive_letter(rest.substr(0, 2))) return false;
  if (rest.size() == 2) return true;
  const char third = rest[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

void Parser::shorten_path() {
  auto& segments = url_.path_segments_;
  // "file:///C:/.." stays at the drive: a drive letter is never removed.
  if (url_.scheme_ == "file" && segments.size() == 1 &&
      is_normalized_windows_drive_letter(segments[0])) {
    return;
  }
  if (!segments.empty()) segments.pop_back();
}

void Parser::begin_query() {
  url_.query_.emplace();
  state_ = State::kQuery;
}

void Parser::begin_fragment() {
  url_.fragment_.emplace();
  state_ = State::kFragment;
}

bool Parser::file(int c) {
  set_scheme("file");
  url_.host_.emplace();
  if (c == '/' || c == '\\') {
    state_ = State::kFileSlash;
    return true;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    url_.path_segments_ = base_->path_segments_;
    url_.query_ = base_->query_;
    if (c == '?') {
      begin_query();
      return true;
    }
    if (c == '#') {
      begin_fragment();
      return true;
    }
    if (c == kEof) return true;
    url_.query_.reset();
    if (at_windows_drive_letter()) {
      url_.path_segments_.clear();  // "C:/x" against a file base starts from that drive
    } else {
      shorten_path();
    }
  }
  state_ = State::kPath;
  --pointer_;
  return true;
}

bool Parser::file_slash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::kFileHost;
    return true;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.host_ = base_->host_;
    // "/x" against "file:///C:/a" stays on drive C:.
    if (!at_windows_drive_letter() && !base_->path_segments_.empty() &&
        is_normalized_windows_drive_letter(base_->path_segments_[0])) {
      url_.path_segments_.push_back(base_->path_segments_[0]);
    }
  }
  state_ = State::kPath;
  --pointer_;
  return true;
}

bool Parser::file_host(int c) {
  if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
    buffer_.push_back(static_cast<char>(c));
    return true;
  }
  --pointer_;
  if (is_windows_drive_letter(buffer_)) {
    // "file://C:/x" is a drive, not a host; the path state takes the buffer.
    state_ = State::kPath;
    return true;
  }
  if (buffer_.empty()) {
    url_.host_.emplace();
    state_ = State::kPathStart;
    return true;
  }
  Result<std::string> parsed = detail::parse_host(buffer_, !special_);
  if (!parsed) return fail(std::move(parsed.error()));
  if (*parsed == "localhost") parsed->clear();
  url_.host_ = std::move(*parsed);
  buffer_.clear();
  state_ = State::kPathStart;
  return true;
}

bool Parser::path_start(int c) {
  if (special_) {
    state_ = State::kPath;
    if (c != '/' && c != '\\') --pointer_;
  } else if (c == '?') {
    begin_query();
  } else if (c == '#') {
    begin_fragment();
  } else if (c != kEof) {
    state_ = State::kPath;
    if (c != '/') --pointer_;
  }
  return true;
}

bool Parser::path(int c) {
  const auto ends_segment = [this](int byte) {
    return byte == kEof || byte == '/' || byte == '?' || byte == '#' || (special_ && byte == '\\');
  };
  if (!ends_segment(c)) {
    take_run(buffer_, EncodeSet::kPath, ends_segment);
    return true;
  }
  const bool slash = c == '/' || (special_ && c == '\\');
  auto& segments = url_.path_segments_;
  if (is_double_dot_segment(buffer_)) {
    shorten_path();
    // "/a/.." ends in a directory: the path becomes "/", not empty.
    if (!slash) segments.emplace_back();
  } else if (is_single_dot_segment(buffer_)) {
    if (!slash) segments.emplace_back();
  } else {
    if (url_.scheme_ == "file" && segments.empty() && is_windows_drive_letter(buffer_)) {
      buffer_[1] = ':';
    }
    segments.push_back(std::move(buffer_));
  }
  buffer_.clear();
  if (c == '?') {
    begin_query();
  } else if (c == '#') {
    begin_fragment();
  }
  return true;
}

bool Parser::opaque_path(int c) {
  std::string& path = url_.path_segments_[0];
  if (c == '?') {
    begin_query();
  } else if (c == '#') {
    begin_fragment();
  } else if (c == ' ') {
    // A space right before the query or fragment is encoded, so that the
    // serialized URL never has an opaque path ending in a bare space.
    const std::string_view rest = remaining();
    const bool before_query_or_fragment = rest.starts_with('?') || rest.starts_with('#');
    path += before_query_or_fragment ? "%20" : " ";
  } else if (c != kEof) {
    take_run(path, EncodeSet::kC0Control,
             [](int byte) { return byte == '?' || byte == '#' || byte == ' '; });
  }
  return true;
}

bool Parser::query(int c) {
  if (c == '#') {
    begin_fragment();
  } else if (c != kEof) {
    // UTF-8 is stateless, so the query can be encoded byte by byte.
    take_run(*url_.query_, special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery,
             [](int byte) { return byte == '#'; });
  }
  return true;
}

bool Parser::fragment(int c) {
  if (c != kEof) {
    // Everything up to the end belongs to the fragment.
    take_run(*url_.fragment_, EncodeSet::kFragment, [](int) { return false; });
  }
  return true;
}

}  // namespace kestrimo::url
