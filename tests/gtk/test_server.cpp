/*
 * Serves a fixed map of paths to HTML pages over loopback HTTP with libsoup, on a port the system
 * picks. The constructor registers one handler for every path, passing this as its data, then
 * listens and reads the chosen port back from the server's URIs; url builds addresses from that
 * port. The destructor disconnects the server before releasing it.
 */
#include "test_server.h"

#include <gtest/gtest.h>

#include "glib/glib_raii.h"

namespace kestrimo::gtk_test {

TestServer::TestServer(std::map<std::string, std::string> pages)
    : pages_(std::move(pages)), server_(soup_server_new(nullptr, nullptr)) {
  // A null path registers the handler for every request, and this is passed as the handler's data.
  soup_server_add_handler(server_, nullptr, handle, this, nullptr);
  glib::GErrorSlot error;
  // Port 0 lets the system choose a free port. On failure the test is failed and port_ stays 0.
  if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out())) {
    ADD_FAILURE() << "test server: " << error.message();
    return;
  }
  GSList* uris = soup_server_get_uris(server_);
  // The port is read from the first listening URI.
  if (uris != nullptr) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

std::string TestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer self) {
  const auto& pages = static_cast<TestServer*>(self)->pages_;
  // An exact lookup on the request path, which excludes any query string. Unknown paths get a
  // bodyless 404.
  auto it = pages.find(path);
  if (it == pages.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  soup_server_message_set_status(message, 200, nullptr);
  // SOUP_MEMORY_COPY copies the body, so the response does not depend on the map entry staying
  // unchanged.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   it->second.data(), it->second.size());
}

}  // namespace kestrimo::gtk_test
