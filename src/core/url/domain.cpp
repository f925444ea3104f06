/*
 * Turns the host text of special URLs into an ASCII domain. Pure-ASCII input is only lower-cased;
 * anything else goes through one ICU UTS #46 instance, opened on the first call, kept for the life
 * of the process and only read after that. Both paths end in the same checks, so an empty result
 * or one holding a forbidden domain character fails either way.
 */
#include "core/url/domain.h"

#include <unicode/uidna.h>

#include <climits>
#include <memory>

#include "core/url/code_points.h"
#include "core/url/failure_texts.h"

namespace kestrimo::url::detail {
namespace {

// Lets unique_ptr release the ICU instance through uidna_close instead of delete.
struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaHandle = std::unique_ptr<UIDNA, IdnaCloser>;

// Null when ICU cannot open its IDNA data; every non-ASCII domain then fails.
const UIDNA* lenient_uts46() {
  // A function-local static is initialized once even when several threads call at the same time; a
  // failed open is kept as null and never retried.
  static const IdnaHandle instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    IdnaHandle idna(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                        UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status));
    if (U_FAILURE(status)) idna.reset();
    return idna;
  }();
  return instance.get();
}

// ICU always reports these; they belong to checks that URLs switch off
// (CheckHyphens and VerifyDnsLength).
constexpr uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                    UIDNA_ERROR_HYPHEN_3_4;

tl::unexpected<std::string> invalid_host() { return fail(std::string(failure::kInvalidHost)); }

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

Result<std::string> unicode_to_ascii(std::string_view domain) {
  const UIDNA* idna = lenient_uts46();
  // The cap keeps the input length and the buffer size (length plus 16) inside int32_t, the length
  // type ICU takes.
  if (idna == nullptr || domain.size() > INT32_MAX / 8) return invalid_host();
  const auto length = static_cast<int32_t>(domain.size());
  std::string out(domain.size() + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t written =
        uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    // On overflow ICU returns the length it needs, so the buffer is resized to exactly that and
    // the conversion runs once more; a second overflow ends in the failure check below.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(written), '\0');
      continue;
    }
    // ICU reports label errors in info.errors while status can still read success, so both are
    // checked, with the checks that URLs switch off masked out.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return invalid_host();
    out.resize(static_cast<std::size_t>(written));
    // Without errors the output is ASCII; checked so that nothing else can
    // ever reach a serialized host.
    if (!is_ascii(out)) return invalid_host();
    return out;
  }
  return invalid_host();
}

Result<std::string> parse_domain(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    result.reserve(domain.size());
    for (char c : domain) result.push_back(ascii_lower(c));
  } else {
    Result<std::string> converted = unicode_to_ascii(domain);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  // Empty input, or a name that IDNA maps to nothing, fails here as an invalid host.
  if (result.empty()) return invalid_host();
  for (char c : result) {
    if (is_forbidden_domain_code_point(c)) return fail(std::string(failure::kInvalidDomainCharacter));
  }
  return result;
}

}  // namespace kestrimo::url::detail
