#pragma once
// The basic URL parser's state machine (internal to kestrimo_url; callers use
// kestrimo::url::parse).
//
// It reads valid UTF-8 bytes. Every character that decides a transition is
// ASCII and every byte of a multi-byte sequence is >= 0x80, so walking bytes
// instead of code points changes no decision, and percent-encoding byte by
// byte equals percent-encoding each code point's UTF-8 form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/url/percent_encoding.h"
#include "core/url/url.h"

namespace kestrimo::url {

class Parser {
 public:
  // Any bytes; invalid UTF-8 is read as U+FFFD. `base` may be null.
  static Result<Url> parse(std::string_view input, const Url* base);

 private:
  enum class State : std::uint8_t {
    kSchemeStart,
    kScheme,
    kNoScheme,
    kSpecialRelativeOrAuthority,
    kPathOrAuthority,
    kRelative,
    kRelativeSlash,
    kSpecialAuthoritySlashes,
    kSpecialAuthorityIgnoreSlashes,
    kAuthority,
    kHost,
    kPort,
    kFile,
    kFileSlash,
    kFileHost,
    kPathStart,
    kPath,
    kOpaquePath,
    kQuery,
    kFragment,
  };
  static constexpr int kEof = -1;

  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}
  Result<Url> run();

  // One handler per state; `c` is the current byte or kEof. A handler that
  // returns false has recorded the failure text in failure_.
  bool scheme_start(int c);
  bool scheme(int c);
  bool no_scheme(int c);
  bool special_relative_or_authority(int c);
  bool path_or_authority(int c);
  bool relative(int c);
  bool relative_slash(int c);
  bool special_authority_slashes(int c);
  bool special_authority_ignore_slashes(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool file(int c);
  bool file_slash(int c);
  bool file_host(int c);
  bool path_start(int c);
  bool path(int c);
  bool opaque_path(int c);
  bool query(int c);
  bool fragment(int c);

  bool fail(std::string_view text);
  bool fail(std::string text);
  void set_scheme(std::string scheme);
  // True for the characters that end the authority, host and port: EOF,
  // '/', '?', '#', and '\' in special URLs.
  bool ends_authority(int c) const;
  // The input after the current byte.
  std::string_view remaining() const;
  // The byte after the current one, or kEof. States that only collect bytes
  // use it to take a whole run of ordinary bytes in one visit: the same
  // branch would be taken for each of them anyway.
  int peek() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? static_cast<unsigned char>(input_[next]) : kEof;
  }
  // Whether the input from the current byte on starts with "C:" or "C|"
  // followed by the end or one of / \ ? #.
  bool at_windows_drive_letter() const;
  // Appends the bytes from the current one up to (not including) the first
  // for which `stop` is true, percent-encoded with `set`, to `out`, and leaves
  // the pointer on the last byte taken. Unencoded stretches are copied whole.
  template <class Stop>
  void take_run(std::string& out, detail::EncodeSet set, Stop stop);
  void shorten_path();
  // An empty query (or fragment) is started, and parsing goes on in its state.
  void begin_query();
  void begin_fragment();
  void copy_authority_from_base();

  std::string_view input_;
  const Url* base_;
  Url url_;
  bool special_ = false;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::ptrdiff_t pointer_ = 0;
  std::string failure_;
};

template <class Stop>
void Parser::take_run(std::string& out, detail::EncodeSet set, Stop stop) {
  const std::size_t size = input_.size();
  auto i = static_cast<std::size_t>(pointer_);
  while (i < size) {
    const auto byte = static_cast<unsigned char>(input_[i]);
    if (stop(byte)) break;
    if (detail::in_encode_set(byte, set)) {
      detail::append_percent_encoded(out, byte, set);
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < size && !stop(static_cast<unsigned char>(input_[end])) &&
           !detail::in_encode_set(static_cast<unsigned char>(input_[end]), set)) {
      ++end;
    }
    out.append(input_.data() + i, end - i);
    i = end;
  }
  pointer_ = static_cast<std::ptrdiff_t>(i) - 1;
}

namespace detail {

// A Windows drive letter is an ASCII letter followed by ':' or '|'; the
// normalized form has ':'.
bool is_windows_drive_letter(std::string_view text);
bool is_normalized_windows_drive_letter(std::string_view text);

// The default port of a special scheme; nullopt for "file" and other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);
bool is_special_scheme(std::string_view scheme);

}  // namespace detail

}  // namespace kestrimo::url
