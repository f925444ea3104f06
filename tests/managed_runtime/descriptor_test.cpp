/*
 * Checks accept_descriptor, which turns descriptor text into either an accepted loopback URL or a
 * failure message, and read_descriptor, which returns the fields exactly as written. Each
 * parameterised Attempt pairs a text with the expected result. The test turns an accepted URL into
 * its href, so success and failure compare as one Result<std::string>. The Addresses suite changes
 * only the url field through descriptor_with_url, while the Contents suite changes the JSON
 * itself. The last test compares against json::parse_strict and url::parse directly, to show that
 * their errors reach the caller unchanged.
 */
#include "managed_runtime/descriptor.h"

#include <string>

#include <gtest/gtest.h>

#include "core/json/reader.h"

namespace kestrimo::managed_runtime {
namespace {

std::string descriptor_with_url(const std::string& address) {
  return R"({"version":1,"url":")" + address + R"("})";
}

constexpr const char* kNotLoopback =
    "desktop runtime descriptor must name an app-managed loopback URL";

// One parameter row: `name` becomes the case suffix through the name generator lambda, `text` is
// the whole descriptor file.
struct Attempt {
  const char* name;
  std::string text;
  Result<std::string> outcome;  // href of the accepted URL, or the failure
};

class AcceptDescriptorTest : public testing::TestWithParam<Attempt> {};

TEST_P(AcceptDescriptorTest, AcceptsOnlyAnAppManagedLoopbackAddress) {
  const auto accepted = accept_descriptor(GetParam().text);
  const Result<std::string> outcome =
      accepted ? Result<std::string>(accepted->href())
               : Result<std::string>(fail(accepted.error()));
  EXPECT_EQ(outcome, GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AcceptDescriptorTest,
    testing::Values(
        Attempt{"PortAndEmptyPath", descriptor_with_url("http://127.0.0.1:4173"),
                "http://127.0.0.1:4173/"},
        Attempt{"PathQueryFragment", descriptor_with_url("http://127.0.0.1:8/app?x=1#top"),
                "http://127.0.0.1:8/app?x=1#top"},
        Attempt{"SchemeInCapitals", descriptor_with_url("HTTP://127.0.0.1:9000/"),
                "http://127.0.0.1:9000/"},
        Attempt{"HttpsPortOnHttp", descriptor_with_url("http://127.0.0.1:443/"),
                "http://127.0.0.1:443/"},
        Attempt{"IPv4AsOneNumber", descriptor_with_url("http://2130706433:5000/"),
                "http://127.0.0.1:5000/"},
        Attempt{"IPv4Hexadecimal", descriptor_with_url("http://0x7f.0.0.1:5000/"),
                "http://127.0.0.1:5000/"},
        Attempt{"Https", descriptor_with_url("https://127.0.0.1:4173/"), fail(kNotLoopback)},
        Attempt{"WebSocket", descriptor_with_url("ws://127.0.0.1:4173/"), fail(kNotLoopback)},
        Attempt{"Localhost", descriptor_with_url("http://localhost:4173/"), fail(kNotLoopback)},
        Attempt{"IPv6Loopback", descriptor_with_url("http://[::1]:4173/"), fail(kNotLoopback)},
        Attempt{"OtherLoopbackAddress", descriptor_with_url("http://127.0.0.2:4173/"),
                fail(kNotLoopback)},
        Attempt{"NoPort", descriptor_with_url("http://127.0.0.1/"), fail(kNotLoopback)},
        Attempt{"ExplicitPort80", descriptor_with_url("http://127.0.0.1:80/"), fail(kNotLoopback)},
        Attempt{"UserName", descriptor_with_url("http://agent@127.0.0.1:4173/"),
                fail(kNotLoopback)},
        Attempt{"Password", descriptor_with_url("http://:secret@127.0.0.1:4173/"),
                fail(kNotLoopback)}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Contents, AcceptDescriptorTest,
    testing::Values(
        Attempt{"WhiteSpaceAroundAndExtraKeys",
                "\n  {\"pid\": 4242, \"url\": \"http://127.0.0.1:4173\",\n"
                "   \"version\": 1, \"started\": {\"at\": null}}\n\n",
                "http://127.0.0.1:4173/"},
        Attempt{"VersionTwo", R"({"version":2,"url":"http://127.0.0.1:4173"})",
                fail("unsupported desktop runtime descriptor version 2")},
        Attempt{"VersionZero", R"({"version":0,"url":"http://127.0.0.1:4173"})",
                fail("unsupported desktop runtime descriptor version 0")},
        Attempt{"VersionCheckedBeforeUrl", R"({"version":255,"url":"https://x"})",
                fail("unsupported desktop runtime descriptor version 255")},
        Attempt{"VersionWithFraction", R"({"version":1.0,"url":"http://127.0.0.1:4173"})",
                fail("invalid type for `version`: expected an integer from 0 to 255, found a float")},
        Attempt{"VersionWithExponent", R"({"version":1e0,"url":"http://127.0.0.1:4173"})",
                fail("invalid type for `version`: expected an integer from 0 to 255, found a float")},
        Attempt{"Version256", R"({"version":256,"url":"http://127.0.0.1:4173"})",
                fail("invalid value for `version`: expected an integer from 0 to 255, found 256")},
        Attempt{"VersionMinusOne", R"({"version":-1,"url":"http://127.0.0.1:4173"})",
                fail("invalid value for `version`: expected an integer from 0 to 255, found -1")},
        Attempt{"VersionAsString", R"({"version":"1","url":"http://127.0.0.1:4173"})",
                fail("invalid type for `version`: expected an integer from 0 to 255, found a string")},
        Attempt{"VersionMissing", R"({"url":"http://127.0.0.1:4173"})",
                fail("missing field `version`")},
        Attempt{"KeysAreCaseSensitive", R"({"Version":1,"URL":"http://127.0.0.1:4173","version":1})",
                fail("missing field `url`")},
        Attempt{"UrlNull", R"({"version":1,"url":null})",
                fail("invalid type for `url`: expected a string, found null")},
        // An unreadable url makes the file unreadable before the version counts.
        Attempt{"UrlNumberWithWrongVersion", R"({"version":2,"url":4173})",
                fail("invalid type for `url`: expected a string, found an integer")},
        Attempt{"UrlTwice",
                R"({"version":1,"url":"http://127.0.0.1:1","url":"http://127.0.0.1:2"})",
                fail("duplicate key `url` at line 1 column 45")},
        Attempt{"VersionTwice", R"({"version":1,"version":1,"url":"http://127.0.0.1:1"})",
                fail("duplicate key `version` at line 1 column 22")},
        Attempt{"TextAfterObject", descriptor_with_url("http://127.0.0.1:4173") + "\n}",
                fail("trailing characters after JSON value at line 2 column 1")},
        Attempt{"NotAnObject", R"(["http://127.0.0.1:4173"])",
                fail("invalid type: expected an object, found an array")}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts whose failure is the JSON reader's or the URL parser's own message,
// passed on unchanged.
TEST(AcceptDescriptorTest, PassesReaderAndParserMessagesOn) {
  // The empty text, a text cut off inside a key, and one holding the byte 0xFF (not valid UTF-8)
  // must each fail in json::parse_strict first, so the expectation is the reader's own error.
  for (const std::string& text : {std::string(""), std::string(R"({"version":1,"ur)"),
                                 std::string("{\"version\":1,\"url\":\"\xFF\"}")}) {
    const auto reader = json::parse_strict(text);
    ASSERT_FALSE(reader.has_value()) << text;
    EXPECT_EQ(accept_descriptor(text), fail(reader.error())) << text;
  }
  // These addresses fail in url::parse itself (no scheme, a port above 65535, no host), so the
  // expected failure is the parser's error, not kNotLoopback.
  for (const char* address : {"127.0.0.1:4173", "http://127.0.0.1:65536/", "http://"}) {
    const auto parser = url::parse(address);
    ASSERT_FALSE(parser.has_value()) << address;
    EXPECT_EQ(accept_descriptor(descriptor_with_url(address)), fail(parser.error()))
        << address;
  }
}

// read_descriptor neither normalises nor checks the version: 7 and the upper-case scheme come back
// as they are, whatever the key order.
TEST(ReadDescriptorTest, KeepsVersionAndUrlAsWritten) {
  EXPECT_EQ(read_descriptor(R"({"url":"HTTP://x","version":7})"),
            (RuntimeDescriptor{7, "HTTP://x"}));
}

}  // namespace
}  // namespace kestrimo::managed_runtime
