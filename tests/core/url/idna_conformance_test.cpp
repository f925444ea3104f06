// The UTS #46 conformance data (IdnaTestV2.txt, Unicode 13.0, as shipped with
// Debian's Rust idna sources) run through the ToASCII step that hosts of
// special URLs use for non-ASCII names (detail::unicode_to_ascii).
//
// The data is computed with every check on. URLs switch three of them off,
// so their status codes are ignored: CheckHyphens (V2, V3), VerifyDnsLength
// (A4_1, A4_2, and X4_2 for empty labels). UseSTD3ASCIIRules is off for URLs
// too, but the data has no separate code for it: STD3 rejections show up as
// P1/V6, the same codes as characters that are disallowed outright (and this
// data adds A3, a failed Punycode step, only to labels that carry P1/V6). A
// line whose only remaining codes are P1/V6/A3 therefore has no single answer
// for URLs; there the test checks that whenever the URL settings accept the
// name, the same ICU settings with STD3 rules switched on reject it, i.e.
// STD3 is the whole difference.
//
// ICU version differences: Debian's ICU 72 implements Unicode 15.0, while the
// data was generated on 2019-11-07 from a pre-release of Unicode 13.0.
// Characters first assigned in 13.0 or later can have another status there
// than in ICU (lines 3075-3076 mark the 13.0 Khitan character U+18C4E
// disallowed, ICU 72 finds it valid); a disagreement on a line containing
// such a character, written out or in Punycode, is counted as a version
// difference instead of a failure.

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/url/domain.h"

namespace kestrimo::url {
namespace {

struct IdnaCase {
  int line = 0;
  std::string source;
  std::string to_unicode;        // the decoded form, for Punycode sources
  std::string to_ascii;          // toAsciiN, nontransitional
  std::set<std::string> status;  // toAsciiN status codes
};

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

void append_utf8(std::string& out, UChar32 code_point) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, code_point, error);
  EXPECT_FALSE(error) << "not a code point: " << code_point;
  out.append(bytes, static_cast<std::size_t>(length));
}

// Resolves the data's \uXXXX and \x{XXXX} escapes.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 5 < text.size() && text[i + 1] == 'u') {
      append_utf8(out, static_cast<UChar32>(std::stoul(std::string(text.substr(i + 2, 4)), nullptr, 16)));
      i += 5;
    } else if (text[i] == '\\' && i + 2 < text.size() && text[i + 1] == 'x' && text[i + 2] == '{') {
      const std::size_t close = text.find('}', i);
      append_utf8(out, static_cast<UChar32>(
                           std::stoul(std::string(text.substr(i + 3, close - i - 3)), nullptr, 16)));
      i = close;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// "[B1, V6]" -> {"B1", "V6"}; "" and "[]" -> {}.
std::set<std::string> parse_status(std::string_view text) {
  std::set<std::string> codes;
  std::string code;
  for (char c : text) {
    if (c == '[' || c == ']' || c == ' ' || c == ',') {
      if (!code.empty()) codes.insert(code);
      code.clear();
    } else {
      code.push_back(c);
    }
  }
  if (!code.empty()) codes.insert(code);
  return codes;
}

std::vector<IdnaCase> load_cases() {
  std::ifstream file(KESTRIMO_IDNA_TEST_DATA);
  EXPECT_TRUE(file.is_open()) << "cannot read " << KESTRIMO_IDNA_TEST_DATA;
  std::vector<IdnaCase> cases;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string content = line.substr(0, line.find('#'));
    if (trim(content).empty()) continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t semicolon; (semicolon = content.find(';', start)) != std::string::npos;
         start = semicolon + 1) {
      fields.push_back(trim(std::string_view(content).substr(start, semicolon - start)));
    }
    fields.push_back(trim(std::string_view(content).substr(start)));
    if (fields.size() < 5) {
      ADD_FAILURE() << "line " << number << " has " << fields.size() << " fields";
      continue;
    }
    IdnaCase c;
    c.line = number;
    c.source = unescape(fields[0]);
    c.to_unicode = fields[1].empty() ? c.source : unescape(fields[1]);
    c.to_ascii = fields[3].empty() ? c.to_unicode : unescape(fields[3]);
    c.status = parse_status(fields[4].empty() ? fields[2] : fields[4]);
    cases.push_back(std::move(c));
  }
  return cases;
}

bool has_code_point_from_unicode_13_or_later(std::string_view text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (i < length) {
    UChar32 code_point = 0;
    U8_NEXT(text.data(), i, length, code_point);
    UVersionInfo age;
    u_charAge(code_point, age);
    if (age[0] >= 13) return true;
  }
  return false;
}

// The URL settings plus UseSTD3ASCIIRules: does ICU reject `text`?
bool rejected_with_std3_rules(std::string_view text) {
  struct Closer {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
  };
  static const std::unique_ptr<UIDNA, Closer> strict = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UIDNA, Closer> idna(uidna_openUTS46(
        UIDNA_USE_STD3_RULES | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status));
    EXPECT_TRUE(U_SUCCESS(status));
    return idna;
  }();
  std::string out(text.size() * 4 + 64, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  uidna_nameToASCII_UTF8(strict.get(), text.data(), static_cast<int32_t>(text.size()), out.data(),
                         static_cast<int32_t>(out.size()), &info, &status);
  return U_FAILURE(status) || (info.errors & UIDNA_ERROR_DISALLOWED) != 0;
}

TEST(IdnaConformance, ToAsciiMatchesTheConformanceData) {
  const std::set<std::string> switched_off = {"V2", "V3", "A4_1", "A4_2", "X4_2"};
  const std::vector<IdnaCase> cases = load_cases();
  ASSERT_FALSE(cases.empty());

  int exact = 0, rejected = 0, std3_dependent = 0, unicode_version = 0;
  for (const IdnaCase& c : cases) {
    std::set<std::string> codes;
    for (const std::string& code : c.status) {
      if (!switched_off.contains(code)) codes.insert(code);
    }
    const bool only_disallowed = !codes.empty() && std::all_of(codes.begin(), codes.end(), [](const std::string& code) {
      return code == "P1" || code == "V6" || code == "A3";
    });
    const Result<std::string> result = detail::unicode_to_ascii(c.source);

    std::string problem;
    if (codes.empty()) {
      if (!result) {
        problem = "rejected, expected " + c.to_ascii;
      } else if (*result != c.to_ascii) {
        problem = "gave " + *result + ", expected " + c.to_ascii;
      }
    } else if (!only_disallowed) {
      if (result) problem = "accepted as " + *result + " despite a status code that URLs keep";
    } else if (result && !rejected_with_std3_rules(c.source)) {
      problem = "accepted as " + *result + " although the P1/V6/A3 status is not due to STD3 rules";
    }

    if (problem.empty()) {
      if (codes.empty()) ++exact;
      else if (only_disallowed && result) ++std3_dependent;
      else ++rejected;
    } else if (has_code_point_from_unicode_13_or_later(c.source) ||
               has_code_point_from_unicode_13_or_later(c.to_unicode)) {
      ++unicode_version;
    } else {
      ADD_FAILURE() << "IdnaTestV2.txt line " << c.line << " (" << c.source << "): " << problem;
    }
  }
  std::cout << "IdnaTestV2.txt: " << exact << " exact results, " << rejected
            << " rejections, " << std3_dependent << " accepted only because STD3 rules are off, "
            << unicode_version << " differences on characters assigned in Unicode 13.0 or later\n";
}

}  // namespace
}  // namespace kestrimo::url
