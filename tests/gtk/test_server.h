#pragma once
// A loopback HTTP server for pages the GTK tests load (the embedded scheme
// serves only the startup page). Runs on the main context of the test.

#include <libsoup/soup.h>

#include <map>
#include <string>

namespace kestrimo::gtk_test {

class TestServer {
 public:
  // Serves each path of `pages` as text/html.
  explicit TestServer(std::map<std::string, std::string> pages);
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer();

  // "http://127.0.0.1:<port>" + path
  std::string url(const std::string& path) const;

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer self);
  std::map<std::string, std::string> pages_;
  SoupServer* server_ = nullptr;
  guint port_ = 0;
};

}  // namespace kestrimo::gtk_test
