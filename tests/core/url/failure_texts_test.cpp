// Which text each kind of failure gives. These texts reach users (startup
// page, command rejections), so each kind is pinned here; the conformance
// data only says "failure".

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/url/failure_texts.h"
#include "core/url/url.h"

namespace kestrimo::url {
namespace {

using namespace failure;

struct FailureCase {
  const char* input;
  const char* base;  // nullptr: no base
  std::string_view text;
};

constexpr FailureCase kCases[] = {
    {"example.com/path", nullptr, kRelativeWithoutBase},
    {"", nullptr, kRelativeWithoutBase},
    {"//127.0.0.1:8080/", nullptr, kRelativeWithoutBase},
    {"x", "mailto:someone@example.com", kRelativeWithoutBase},
    {"x", "not a URL", kRelativeWithoutBase},  // the base's own failure
    {"http://", nullptr, kMissingHost},
    {"https://#fragment", nullptr, kMissingHost},
    {"http://user:pass@/", nullptr, kMissingHost},
    {"http://:8080/", nullptr, kMissingHost},
    {"sc://:8080/", nullptr, kMissingHost},
    {"http://127.0.0.1:80a/", nullptr, kInvalidPort},
    {"http://127.0.0.1:65536/", nullptr, kInvalidPort},
    {"http://127.0.0.1:99999999999999999999/", nullptr, kInvalidPort},
    {"http://127.0.0.1:-1/", nullptr, kInvalidPort},
    {"http://%C2%AD/", nullptr, kInvalidHost},                    // maps to nothing
    {"http://a\xE2\x80\x8D" "b.com/", nullptr, kInvalidHost},    // zero width joiner
    {"http://\xD7\x90" "a.com/", nullptr, kInvalidHost},          // mixed directions
    {"https://%EF%BF%BD/", nullptr, kInvalidHost},
    {"http://a b/", nullptr, kInvalidDomainCharacter},
    {"http://a%25b/", nullptr, kInvalidDomainCharacter},
    {"http://a%2Fb/", nullptr, kInvalidDomainCharacter},
    {"http://a<b/", nullptr, kInvalidDomainCharacter},
    {"http://\xEF\xBC\x85" "41.com/", nullptr, kInvalidDomainCharacter},  // fullwidth '%'
    {"sc://a b/", nullptr, kInvalidUrlCharacter},
    {"sc://a^b/", nullptr, kInvalidUrlCharacter},
    {"http://1.2.3.4.5/", nullptr, kInvalidIpv4},
    {"http://256.0.0.1/", nullptr, kInvalidIpv4},
    {"http://0x100000000/", nullptr, kInvalidIpv4},
    {"http://example.09/", nullptr, kInvalidIpv4},
    {"http://[::1/", nullptr, kInvalidIpv6},
    {"http://[1::2::3]/", nullptr, kInvalidIpv6},
    {"http://[::127.0.0.01]/", nullptr, kInvalidIpv6},
    {"http://[www.example.com]/", nullptr, kInvalidIpv6},
    {"sc://[::1/", nullptr, kInvalidIpv6},
};

TEST(FailureText, NamesWhatIsWrong) {
  for (const FailureCase& c : kCases) {
    SCOPED_TRACE(std::string("input \"") + c.input + "\" base " + (c.base ? c.base : "none"));
    const Result<Url> result = c.base ? parse(c.input, std::string_view(c.base)) : parse(c.input);
    ASSERT_FALSE(result) << "parsed as " << result->href();
    EXPECT_EQ(result.error(), c.text);
  }
}

}  // namespace
}  // namespace kestrimo::url
