// libFuzzer target for the URL parser. Any bytes go in, alone and against a
// fixed base; every URL that parses must serialize to ASCII and parse back to
// the same serialization (parse(href).href == href), which the URL Standard
// guarantees. The form-urlencoded parser gets the same bytes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/url/url.h"

namespace {

using kestrimo::Result;
using kestrimo::url::Url;

[[noreturn]] void report(const char* what, std::string_view input, const std::string& href) {
  std::fprintf(stderr, "%s\n  input: %.*s\n  href:  %s\n", what, static_cast<int>(input.size()),
               input.data(), href.c_str());
  std::abort();
}

void check_round_trip(std::string_view input, const Result<Url>& url) {
  if (!url) return;
  const std::string href = url->href();
  for (char c : href) {
    if (static_cast<unsigned char>(c) >= 0x80) report("href is not ASCII", input, href);
  }
  const Result<Url> again = kestrimo::url::parse(href);
  if (!again) report("href does not parse again", input, href);
  if (again->href() != href) report("href changes when parsed again", input, again->href());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Url base = *kestrimo::url::parse("http://user:pass@example.com:8080/dir/page?q=1#frag");
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip(input, kestrimo::url::parse(input));
  check_round_trip(input, kestrimo::url::parse(input, &base));
  (void)kestrimo::url::parse_form_urlencoded(input);
  return 0;
}
