// Every case of the web-platform-tests URL data (urltestdata.json as shipped
// with Debian's Rust url sources, a 2022 snapshot): parse or failure, and
// every component the case lists.
//
// Lone surrogates: the file writes some inputs with "\uD800"-style escapes.
// Browsers hand URLs to the parser as USVStrings, which turns each lone
// surrogate into U+FFFD, and the expected values were produced that way. The
// test does the same: the escapes become "\uFFFD" before the JSON is read.
//
// Where the URL Standard changed after the snapshot, today's standard wins;
// those cases and their current answers are listed in kChangedSinceSnapshot.

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/url/url.h"
#include "tools/urlparse/url_json_lines.h"

namespace kestrimo::url {
namespace {

using nlohmann::json;

// Cases whose answer changed in the URL Standard after the snapshot. Each
// entry replaces the listed fields of the file's expectation.
//
// - '^' in paths: the path percent-encode set gained U+005E (whatwg/url
//   commit 9bc33c3, March 2025), so '^' in a path is now written "%5E".
// - ASCII hosts with "xn--" labels that do not decode: the domain parser now
//   keeps an all-ASCII name lower-cased whatever IDNA ToASCII says (applied
//   to the web-platform-tests in June 2026, wpt b63305b743), so these hosts
//   parse instead of failing.
constexpr std::string_view kChangedSinceSnapshot = R"json([
  {"input": "foo://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
   "href": "foo://host/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]%5E_%60%7B|%7D~",
   "pathname": "/%20!%22$%&'()*+,-./:;%3C=%3E@[\\]%5E_%60%7B|%7D~"},
  {"input": "wss://host/ !\"$%&'()*+,-./:;<=>@[\\]^_`{|}~",
   "href": "wss://host/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~",
   "pathname": "/%20!%22$%&'()*+,-./:;%3C=%3E@[/]%5E_%60%7B|%7D~"},
  {"input": "http://a.b.c.xn--pokxncvks", "href": "http://a.b.c.xn--pokxncvks/",
   "hostname": "a.b.c.xn--pokxncvks", "pathname": "/"},
  {"input": "http://10.0.0.xn--pokxncvks", "href": "http://10.0.0.xn--pokxncvks/",
   "hostname": "10.0.0.xn--pokxncvks", "pathname": "/"},
  {"input": "http://a.b.c.XN--pokxncvks", "href": "http://a.b.c.xn--pokxncvks/",
   "hostname": "a.b.c.xn--pokxncvks", "pathname": "/"},
  {"input": "http://a.b.c.Xn--pokxncvks", "href": "http://a.b.c.xn--pokxncvks/",
   "hostname": "a.b.c.xn--pokxncvks", "pathname": "/"},
  {"input": "http://10.0.0.XN--pokxncvks", "href": "http://10.0.0.xn--pokxncvks/",
   "hostname": "10.0.0.xn--pokxncvks", "pathname": "/"},
  {"input": "http://10.0.0.xN--pokxncvks", "href": "http://10.0.0.xn--pokxncvks/",
   "hostname": "10.0.0.xn--pokxncvks", "pathname": "/"},
  {"input": "file://xn--/p", "href": "file://xn--/p", "hostname": "xn--", "pathname": "/p"}
])json";

constexpr const char* kComponents[] = {"href",     "protocol", "username", "password",
                                       "host",     "hostname", "port",     "pathname",
                                       "search",   "hash",     "origin"};

json load_cases() {
  std::ifstream file(KESTRIMO_URL_TEST_DATA, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << "cannot read " << KESTRIMO_URL_TEST_DATA;
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(urlparse::replace_lone_surrogate_escapes(text.str()));
}

TEST(WptUrlTestData, EveryCasePasses) {
  const json data = load_cases();
  ASSERT_TRUE(data.is_array());
  std::map<std::string, json> changed;
  for (const json& entry : json::parse(kChangedSinceSnapshot)) {
    changed[entry["input"].get<std::string>()] = entry;
  }

  int cases = 0;
  int passed = 0;
  int changed_used = 0;
  for (const json& entry : data) {
    if (!entry.is_object()) continue;  // comment strings
    ++cases;
    json expected = entry;
    const std::string input = entry["input"].get<std::string>();
    if (auto it = changed.find(input); it != changed.end()) {
      ++changed_used;
      expected.erase("failure");
      for (const auto& [key, value] : it->second.items()) expected[key] = value;
    }
    urlparse::Request request{input, std::nullopt};
    if (entry.contains("base") && entry["base"].is_string()) {
      request.base = entry["base"].get<std::string>();
    }
    const json actual = urlparse::describe(urlparse::parse_request(request));
    SCOPED_TRACE("input " + json(input).dump() + " base " + entry.value("base", json()).dump());

    bool ok = true;
    if (expected.value("failure", false)) {
      ok = actual.contains("failure");
      EXPECT_TRUE(ok) << "parsed as " << actual.value("href", "");
    } else if (actual.contains("failure")) {
      ok = false;
      ADD_FAILURE() << "failed with \"" << actual["failure"].get<std::string>() << "\"";
    } else {
      for (const char* component : kComponents) {
        if (!expected.contains(component)) continue;
        if (actual[component] != expected[component]) {
          ok = false;
          ADD_FAILURE() << component << ": expected " << expected[component].dump() << ", got "
                        << actual[component].dump();
        }
      }
    }
    if (ok) ++passed;
  }
  EXPECT_EQ(changed_used, static_cast<int>(changed.size()))
      << "an entry of kChangedSinceSnapshot matches no case of the data file";
  std::cout << "urltestdata.json: " << passed << " of " << cases << " cases pass ("
            << changed_used << " with today's answers)\n";
}

}  // namespace
}  // namespace kestrimo::url
