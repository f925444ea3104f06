#include "core/json/reader.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/text/utf8.h"

namespace kestrimo::json {
namespace {

using nlohmann::json;

// "line L column C" for the byte just before `offset` (the last byte the
// lexer had read when it noticed the fault). An offset past the end names
// the column just after the last byte: the lexer had reached the end.
std::string place(std::string_view text, std::size_t offset) {
  const std::size_t scanned = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < scanned; ++i) {
    // A newline that is itself the offending byte stays on its own line.
    if (text[i] == '\n' && i + 1 < offset) {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + " column " +
         std::to_string(std::min(offset, text.size() + 1) - line_start);
}

// The lexer's "last read" quote holds the whole token so far, which for a
// long string can be megabytes; the end of it is what shows the fault.
constexpr std::size_t kQuotedTokenBytes = 32;

std::string shorten_token(std::string_view token) {
  if (token.size() <= kQuotedTokenBytes) return std::string(token);
  std::size_t start = token.size() - kQuotedTokenBytes;
  // Start on a character boundary, not inside a multi-byte sequence.
  while (start < token.size() &&
         (static_cast<unsigned char>(token[start]) & 0xC0) == 0x80) {
    ++start;
  }
  return "\xE2\x80\xA6" + std::string(token.substr(start));
}

// The fault part of a library exception text: drops the
// "[json.exception.parse_error.101] parse error at line 1, column 2: "
// prefix, whose place we state ourselves, and shortens the quoted token.
std::string library_fault(const nlohmann::detail::exception& error,
                          const std::string& token) {
  std::string_view what = error.what();
  if (what.starts_with('[')) {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  if (what.starts_with("parse error")) {
    const auto colon = what.find(": ");
    if (colon != std::string_view::npos) what.remove_prefix(colon + 2);
  }
  std::string fault(what);
  const std::string quoted = "last read: '" + token + "'";
  if (const auto at = fault.find(quoted); at != std::string::npos) {
    fault.replace(at, quoted.size(),
                  "last read: '" + shorten_token(token) + "'");
  }
  // The token may hold ill-formed UTF-8: it is what the lexer refused.
  return text::to_valid_utf8(fault);
}

// Character iterator that counts the bytes the lexer has consumed, so that
// faults found by the handler (which the library reports without a
// position) can be placed too.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* consumed)
      : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (consumed_ != nullptr) ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) {
    return a.at_ == b.at_;
  }

 private:
  const char* at_;
  std::size_t* consumed_;
};

// SAX handler that builds the document and refuses what the library accepts
// but we do not (repeated keys, excessive depth, trailing bytes).
class StrictBuilder {
 public:
  explicit StrictBuilder(std::string_view text) : text_(text) {}

  std::size_t* consumed() { return &consumed_; }
  json take_result() { return std::move(root_); }
  const std::string& error() const { return error_; }

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(json::number_integer_t value) { return put(value); }
  bool number_unsigned(json::number_unsigned_t value) { return put(value); }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return put(value);
  }
  bool string(json::string_t& value) { return put(std::move(value)); }
  bool binary(json::binary_t&) {
    // Binary values come only from the binary formats, never from JSON text.
    return refuse("unexpected binary value");
  }

  bool start_object(std::size_t) { return open(json::object()); }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    json& object = *open_.back();
    if (object.contains(name)) {
      return refuse("duplicate key `" + name + "`");
    }
    member_ = &object[name];
    return true;
  }

  bool parse_error(std::size_t offset, const std::string& token,
                   const nlohmann::detail::exception& error) {
    if (complete_) {
      error_ = "trailing characters after JSON value at " + place(text_, offset);
    } else {
      error_ = library_fault(error, token) + " at " + place(text_, offset);
    }
    return false;
  }

 private:
  // Stores a value where the grammar puts it: as the document, as the next
  // element of the open array, or as the member whose key was just read.
  // Returns the stored value's address (stable until the container holding
  // it grows, which cannot happen while the value is itself open).
  template <class Value>
  json* store(Value&& value) {
    if (open_.empty()) {
      root_ = std::forward<Value>(value);
      return &root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.emplace_back(std::forward<Value>(value));
      return &container.back();
    }
    *member_ = std::forward<Value>(value);
    return member_;
  }

  template <class Value>
  bool put(Value&& value) {
    store(std::forward<Value>(value));
    if (open_.empty()) complete_ = true;
    return true;
  }

  bool open(json empty) {
    if (open_.size() >= kMaxNestingDepth) {
      return refuse("nesting deeper than " + std::to_string(kMaxNestingDepth) +
                    " levels");
    }
    open_.push_back(store(std::move(empty)));
    return true;
  }

  bool close() {
    open_.pop_back();
    if (open_.empty()) complete_ = true;
    return true;
  }

  bool refuse(std::string fault) {
    error_ = text::to_valid_utf8(fault) + " at " + place(text_, consumed_);
    return false;
  }

  std::string_view text_;
  std::size_t consumed_ = 0;
  json root_;
  std::vector<json*> open_;
  json* member_ = nullptr;
  bool complete_ = false;
  std::string error_;
};

}  // namespace

Result<nlohmann::json> parse_strict(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) {
    return fail("unexpected byte order mark at line 1 column 1");
  }
  // The library's lexer takes a NUL byte for the end of the input and would
  // ignore whatever follows it. No JSON text holds a raw NUL anywhere.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
    return fail("unexpected NUL byte at " + place(text, nul + 1));
  }
  try {
    StrictBuilder builder(text);
    const CountingIterator first(text.data(), builder.consumed());
    const CountingIterator last(text.data() + text.size(), nullptr);
    const bool accepted = json::sax_parse(first, last, &builder,
                                          json::input_format_t::json,
                                          /*strict=*/true,
                                          /*ignore_comments=*/false);
    if (!accepted) return fail(builder.error());
    return builder.take_result();
  } catch (const std::exception& error) {
    // Only allocation failure can get here; the handler reports every
    // syntax fault as a value.
    return fail(std::string("cannot read JSON: ") + error.what());
  }
}

}  // namespace kestrimo::json
