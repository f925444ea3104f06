/*
 * Sorts host text into three kinds and returns each serialized. Bracketed text goes through the
 * IPv6 parser and serializer, opaque hosts are checked and percent-encoded, and everything else is
 * decoded, read as a domain and, when its last label is a number, reparsed as IPv4.
 */
#include "core/url/host.h"

#include "core/url/code_points.h"
#include "core/url/domain.h"
#include "core/url/failure_texts.h"
#include "core/url/ipv4.h"
#include "core/url/ipv6.h"
#include "core/url/percent_encoding.h"
#include "core/text/utf8.h"

namespace kestrimo::url::detail {
namespace {

// '%' is not a forbidden host character, so escapes already in the input pass through unchanged.
Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return fail(std::string(failure::kInvalidUrlCharacter));
  }
  std::string out;
  out.reserve(input.size());
  append_percent_encoded(out, input, EncodeSet::kC0Control);
  return out;
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return fail(std::string(failure::kInvalidIpv6));
    Result<Ipv6Address> address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return tl::unexpected(std::move(address.error()));
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);

  // Percent-decoding can produce bytes that are not UTF-8; they become
  // U+FFFD, which the domain parser refuses. Input without '%' is already
  // valid UTF-8 and needs neither step.
  Result<std::string> domain = input.find('%') == std::string_view::npos
                                   ? parse_domain(input)
                                   : parse_domain(text::to_valid_utf8(percent_decode(input)));
  if (!domain) return domain;
  if (ends_in_a_number(*domain)) {
    Result<std::uint32_t> address = parse_ipv4(*domain);
    if (!address) return tl::unexpected(std::move(address.error()));
    return serialize_ipv4(*address);
  }
  return domain;
}

}  // namespace kestrimo::url::detail
