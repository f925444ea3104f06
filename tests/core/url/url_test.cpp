// Behaviour the conformance data does not pin down, or that KESTRIMO's own
// URL checks lean on: the Url accessors (optional query and fragment, port
// absent when default, origins), loopback addresses in every notation, the
// answers the URL Standard changed after the conformance snapshot, and input
// that is not valid UTF-8.

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/url/url.h"

namespace kestrimo::url {
namespace {

Url parsed(std::string_view input) {
  Result<Url> result = parse(input);
  EXPECT_TRUE(result) << "\"" << input << "\" failed: " << (result ? "" : result.error());
  return result ? *result : Url();
}

struct HostCase {
  const char* input;
  const char* host;
  std::optional<std::uint16_t> port;
};

TEST(UrlHost, LoopbackInEveryIpv4NotationIsOneAddress) {
  // The runtime's published address is accepted only for host 127.0.0.1 with
  // an explicit port other than 80; every spelling below must land there.
  const HostCase cases[] = {
      {"http://127.0.0.1:8080/", "127.0.0.1", 8080},
      {"http://0x7f.1:8080/", "127.0.0.1", 8080},
      {"http://0x7F000001:8080/", "127.0.0.1", 8080},
      {"http://2130706433:8080/", "127.0.0.1", 8080},
      {"http://017700000001:8080/", "127.0.0.1", 8080},
      {"http://0177.0.0.1:8080/", "127.0.0.1", 8080},
      {"http://127.1:8080/", "127.0.0.1", 8080},
      {"http://127.0.1:8080/", "127.0.0.1", 8080},
      {"http://127.000.000.001:8080/", "127.0.0.1", 8080},
      {"http://127.0.0.1.:8080/", "127.0.0.1", 8080},
      {"http://%31%32%37.0.0.1:8080/", "127.0.0.1", 8080},
      {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.0.0.1:8080/", "127.0.0.1", 8080},  // fullwidth
      {"HTTP://127.0.0.1:08080/", "127.0.0.1", 8080},
      {" http://127.0.0.1:8080/\n", "127.0.0.1", 8080},
      {"http:\\\\127.0.0.1:8080\\", "127.0.0.1", 8080},
      {"http://1\t27.0.0.1:80\n80/", "127.0.0.1", 8080},
      {"http:127.0.0.1:8080", "127.0.0.1", 8080},
      // Look-alikes that are other hosts.
      {"http://localhost:8080/", "localhost", 8080},
      {"http://LOCALHOST./", "localhost.", std::nullopt},
      {"http://[::1]:8080/", "[::1]", 8080},
      {"http://[0:0:0:0:0:0:0:1]:8080/", "[::1]", 8080},
      {"http://[::ffff:127.0.0.1]:8080/", "[::ffff:7f00:1]", 8080},
      {"http://127.0.0.1.example:8080/", "127.0.0.1.example", 8080},
      {"http://127.0.0.1%2Eexample/", "127.0.0.1.example", std::nullopt},
      {"http://example.com@127.0.0.1:8080/", "127.0.0.1", 8080},
      {"http://127.0.0.1:8080@example.com/", "example.com", std::nullopt},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.input);
    const Url url = parsed(c.input);
    EXPECT_EQ(url.host(), std::optional<std::string>(c.host));
    EXPECT_EQ(url.port(), c.port);
  }
}

TEST(UrlPort, DefaultPortsAreDropped) {
  const HostCase cases[] = {
      {"http://a:80/", "a", std::nullopt},     {"http://a:0080/", "a", std::nullopt},
      {"http://a:443/", "a", 443},             {"https://a:443/", "a", std::nullopt},
      {"ws://a:80/", "a", std::nullopt},       {"wss://a:443/", "a", std::nullopt},
      {"ftp://a:21/", "a", std::nullopt},      {"http://a:0/", "a", 0},
      {"http://a:65535/", "a", 65535},         {"http://a:/", "a", std::nullopt},
      {"sc://a:80/", "a", 80},                 {"sc://a:0/", "a", 0},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.input);
    const Url url = parsed(c.input);
    EXPECT_EQ(url.port(), c.port);
    EXPECT_EQ(url.port_string(), c.port ? std::to_string(*c.port) : "");
  }
}

TEST(UrlCredentials, AreSplitAndEncoded) {
  const Url full = parsed("http://us er:pa:ss@127.0.0.1:8080/");
  EXPECT_EQ(full.username(), "us%20er");
  EXPECT_EQ(full.password(), "pa%3Ass");
  EXPECT_EQ(full.href(), "http://us%20er:pa%3Ass@127.0.0.1:8080/");

  const Url empty = parsed("http://:@127.0.0.1:8080/");
  EXPECT_EQ(empty.username(), "");
  EXPECT_EQ(empty.password(), "");
  EXPECT_EQ(empty.href(), "http://127.0.0.1:8080/");

  const Url two_at_signs = parsed("http://a@b@127.0.0.1:8080/");
  EXPECT_EQ(two_at_signs.username(), "a%40b");
  EXPECT_EQ(two_at_signs.host(), "127.0.0.1");
}

TEST(UrlComponents, QueryAndFragmentDistinguishAbsentFromEmpty) {
  const Url none = parsed("http://a/p");
  EXPECT_EQ(none.query(), std::nullopt);
  EXPECT_EQ(none.fragment(), std::nullopt);

  const Url empty = parsed("http://a/p?#");
  EXPECT_EQ(empty.query(), std::optional<std::string>(""));
  EXPECT_EQ(empty.fragment(), std::optional<std::string>(""));
  EXPECT_EQ(empty.search(), "");  // the getters cannot tell the two apart
  EXPECT_EQ(empty.hash(), "");
  EXPECT_EQ(empty.href(), "http://a/p?#");
  EXPECT_EQ(empty.href_without_fragment(), "http://a/p?");

  const Url full = parsed("http://a/p?q=1#top");
  EXPECT_EQ(full.query(), std::optional<std::string>("q=1"));
  EXPECT_EQ(full.search(), "?q=1");
  EXPECT_EQ(full.hash(), "#top");
  EXPECT_EQ(full.href_without_fragment(), "http://a/p?q=1");
}

TEST(UrlComponents, HostAndPathShapes) {
  const Url opaque = parsed("mailto:someone@example.com");
  EXPECT_TRUE(opaque.has_opaque_path());
  EXPECT_EQ(opaque.host(), std::nullopt);
  EXPECT_EQ(opaque.path(), "someone@example.com");
  EXPECT_FALSE(opaque.is_special());

  const Url no_host = parsed("sc:/a/b");
  EXPECT_FALSE(no_host.has_opaque_path());
  EXPECT_EQ(no_host.host(), std::nullopt);
  EXPECT_EQ(no_host.path(), "/a/b");

  const Url empty_host = parsed("sc:///a");
  EXPECT_EQ(empty_host.host(), std::optional<std::string>(""));
  EXPECT_EQ(empty_host.host_port(), "");

  const Url file = parsed("file://LOCALHOST/etc/hosts");
  EXPECT_EQ(file.host(), std::optional<std::string>(""));
  EXPECT_EQ(file.href(), "file:///etc/hosts");
  EXPECT_TRUE(file.is_special());

  const Url http = parsed("HTTP://User@Example.COM:8080");
  EXPECT_EQ(http.scheme(), "http");
  EXPECT_EQ(http.protocol(), "http:");
  EXPECT_EQ(http.hostname(), "example.com");
  EXPECT_EQ(http.host_port(), "example.com:8080");
  EXPECT_EQ(http.path(), "/");
  EXPECT_EQ(http.pathname(), "/");
  EXPECT_EQ(http.username(), "User");
}

TEST(UrlOrigin, OfEachKindOfScheme) {
  const struct {
    const char* input;
    const char* origin;
  } cases[] = {
      {"http://127.0.0.1:8080/app?x#y", "http://127.0.0.1:8080"},
      {"HTTPS://Example.COM:443/", "https://example.com"},
      {"http://user:pw@[::1]:8080/", "http://[::1]:8080"},
      {"ws://a:80/", "ws://a"},
      {"ftp://a:2121/", "ftp://a:2121"},
      {"blob:https://example.com:8443/0b0c2d3e", "https://example.com:8443"},
      {"blob:http://127.0.0.1:8080/id", "http://127.0.0.1:8080"},
      {"blob:ftp://example.com/id", "null"},      // only http(s) inner URLs lend an origin
      {"blob:file:///tmp/id", "null"},            // file origins are opaque
      {"blob:not a url", "null"},
      {"file:///etc/hosts", "null"},
      {"data:text/plain,hello", "null"},
      {"about:blank", "null"},
      {"kestrimo://app/index.html", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input).origin(), c.origin);
  }
}

TEST(UrlResolution, AgainstABase) {
  const Result<Url> base = parse("http://127.0.0.1:8080/app/page?q#f");
  ASSERT_TRUE(base);
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"", "http://127.0.0.1:8080/app/page?q"},
      {"#g", "http://127.0.0.1:8080/app/page?q#g"},
      {"?r", "http://127.0.0.1:8080/app/page?r"},
      {"other", "http://127.0.0.1:8080/app/other"},
      {"../up", "http://127.0.0.1:8080/up"},
      {"/%2e%2E/x", "http://127.0.0.1:8080/x"},
      {"//example.com", "http://example.com/"},
      {"\\\\example.com\\x", "http://example.com/x"},
      {"https:rel", "https://rel/"},
      {"http:rel", "http://127.0.0.1:8080/app/rel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<Url> url = parse(c.input, &*base);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(UrlHost, InternationalNamesBecomePunycode) {
  const struct {
    const char* input;
    const char* host;
  } cases[] = {
      {"http://b\xC3\xBC" "cher.de/", "xn--bcher-kva.de"},
      {"http://Fa\xC3\x9F.de/", "xn--fa-hia.de"},  // nontransitional: 'ß' is kept
      {"http://\xE2\x98\x95.example/", "xn--53h.example"},
      {"http://\xEF\xBC\xA5\xEF\xBC\xB8.com/", "ex.com"},  // fullwidth letters map to ASCII
      {"http://a\xE3\x80\x82" "b/", "a.b"},                   // ideographic full stop
      // Right-to-left names that keep the bidi rules, and joiners in their
      // allowed context (after a virama), must parse.
      {"http://\xD9\x85\xD8\xAB\xD8\xA7\xD9\x84.\xD8\xA5\xD8\xAE\xD8\xAA\xD8\xA8\xD8\xA7\xD8\xB1/",
       "xn--mgbh0fb.xn--kgbechtv"},
      {"http://\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA.example/", "xn--5dbqzzl.example"},
      {"http://\xE0\xB7\x81\xE0\xB7\x8A\xE2\x80\x8D\xE0\xB6\xBB\xE0\xB7\x93.lk/",
       "xn--10cl1a0b660p.lk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input).host(), std::optional<std::string>(c.host));
  }
}

TEST(UrlParse, AnswersThatChangedAfterTheConformanceSnapshot) {
  // '^' joined the characters a path percent-encodes (March 2025).
  EXPECT_EQ(parsed("http://a/x^y").pathname(), "/x%5Ey");
  EXPECT_EQ(parsed("sc://a/x^y").pathname(), "/x%5Ey");
  EXPECT_EQ(parsed("sc:x^y").pathname(), "x^y");  // opaque paths only encode controls

  // An opaque path never ends in a bare space: the space before '?' or '#' is
  // encoded, so the URL reads back the same once query or fragment go (2025).
  EXPECT_EQ(parsed("data:text/plain,a b ?q").href(), "data:text/plain,a b%20?q");
  EXPECT_EQ(parsed("data:x  #f").href(), "data:x %20#f");
  EXPECT_EQ(parsed("data:x y").href(), "data:x y");

  // All-ASCII domains are kept as typed, lower-cased, even with "xn--"
  // labels that do not decode (2026).
  EXPECT_EQ(parsed("http://XN--A.example/").host(), "xn--a.example");
  EXPECT_EQ(parsed("https://xn--/").host(), "xn--");
  EXPECT_EQ(parsed("http://xn--8i7caa.example/").host(), "xn--8i7caa.example");
}

TEST(UrlParse, InvalidUtf8IsReadAsReplacementCharacters) {
  EXPECT_EQ(parsed("http://a/\xFF").pathname(), "/%EF%BF%BD");
  EXPECT_EQ(parsed("http://a/?\xE2\x82").search(), "?%EF%BF%BD");        // truncated sequence
  EXPECT_EQ(parsed("http://a/#\xC0\xAF").hash(), "#%EF%BF%BD%EF%BF%BD");  // overlong '/'
  EXPECT_EQ(parsed("http://a/\xED\xA0\x80").pathname(), "/%EF%BF%BD%EF%BF%BD%EF%BF%BD");  // surrogate
  EXPECT_EQ(parsed("sc://h\xF5st/").host(), "h%EF%BF%BDst");
  EXPECT_FALSE(parse("http://h\xF5st/"));  // U+FFFD is no domain character
  EXPECT_EQ(parsed(std::string_view("sc:a\0b", 6)).pathname(), "a%00b");
}

TEST(UrlParse, Ipv6AddressesAreWrittenInShortestForm) {
  const struct {
    const char* input;
    const char* host;
  } cases[] = {
      {"http://[0:0:0:0:0:0:0:1]/", "[::1]"},
      {"http://[::]/", "[::]"},
      {"http://[ABCD:0:0:0:0:0:0:0]/", "[abcd::]"},
      {"http://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},     // the longest run of zeros
      {"http://[1:0:0:2:0:0:3:4]/", "[1::2:0:0:3:4]"},   // the first of equal runs
      {"http://[1:2:3:4:5:6:0:8]/", "[1:2:3:4:5:6:0:8]"}, // a single zero stays
      {"http://[0001:02:003::]/", "[1:2:3::]"},
      {"http://[::ffff:192.168.0.1]/", "[::ffff:c0a8:1]"},
      {"sc://[::1]/", "[::1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(parsed(c.input).host(), std::optional<std::string>(c.host));
  }
}

TEST(UrlParse, TheSerializationParsesBackToTheSameUrl) {
  const char* inputs[] = {
      "web+demo:/.//not-a-host/",   "web+demo:/path/..//not-a-host/",
      "file:///C|/../x",            "http://[::1]:8080/a/./b/../c?x y#z",
      "sc://h:1/%2e%2E/?#",         "data:a ?b",
      "http://0x7f.1/\\a\\..\\b",   "non-special:/..//p",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const Url url = parsed(input);
    const Url again = parsed(url.href());
    EXPECT_EQ(again.href(), url.href());
    EXPECT_EQ(again, url);
  }
}

// The memo answers as the parser does for every input in a sequence that
// repeats, alternates and fails: never the previous input's outcome.
TEST(ParseMemo, AnswersEachInputAsTheParserDoes) {
  const char* inputs[] = {
      "http://127.0.0.1:4000/",  "http://127.0.0.1:4000/", "http://127.0.0.1:4001/", "not a url",
      "not a url",               "kestrimo-app://kestrimo.invalid/index.html", "http://127.0.0.1:4000/",
      "http://127.0.0.1:4000",   "",
  };
  ParseMemo memo;
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    const Result<Url> expected = parse(input);
    const Result<Url>& outcome = memo.parse(input);
    ASSERT_EQ(outcome.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(*outcome, *expected);
    } else {
      EXPECT_EQ(outcome.error(), expected.error());
    }
  }
}

}  // namespace
}  // namespace kestrimo::url
