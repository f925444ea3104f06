#pragma once
// A loopback HTTP server for the fixture pages, on the test's main context.
// Two servers are two origins on the same host, as the product page and the
// runtime's other pages in embedded frames are.

#include <libsoup/soup.h>

#include <map>
#include <string>

namespace kestrimo::script_test {

class FixtureServer {
 public:
  FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;
  ~FixtureServer();

  // Serves `html` as text/html at `path` from now on.
  void page(const std::string& path, std::string html);
  // Serves `body` as `content_type` at `path` from now on.
  void file(const std::string& path, std::string body, std::string content_type);

  // "http://127.0.0.1:<port>"
  std::string origin() const;
  // origin() + path
  std::string url(const std::string& path) const;
  // The same server under the host name localhost instead of its address.
  std::string localhost_url(const std::string& path) const;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer self);
  struct Resource {
    std::string body;
    std::string content_type;
  };
  std::map<std::string, Resource> resources_;
  SoupServer* server_ = nullptr;
  unsigned port_ = 0;
};

}  // namespace kestrimo::script_test
