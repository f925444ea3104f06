#include "fixture_server.h"

#include <gtest/gtest.h>

namespace kestrimo::script_test {

FixtureServer::FixtureServer() : server_(soup_server_new(nullptr, nullptr)) {
  soup_server_add_handler(server_, nullptr, handle, this, nullptr);
  GError* error = nullptr;
  // Both address families, so that "localhost" answers whichever it resolves to.
  if (!soup_server_listen_local(server_, 0, SoupServerListenOptions(0), &error)) {
    // The constructor returns early here, leaving the port unread; the test is already marked
    // failed.
    ADD_FAILURE() << "fixture server: " << error->message;
    g_error_free(error);
    return;
  }
  GSList* uris = soup_server_get_uris(server_);
  // The port is taken from the first listening URI, since the server listened on port 0 and the
  // system picked the port.
  if (uris != nullptr) port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

FixtureServer::~FixtureServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void FixtureServer::page(const std::string& path, std::string html) {
  file(path, std::move(html), "text/html; charset=utf-8");
}

void FixtureServer::file(const std::string& path, std::string body, std::string content_type) {
  // Registering a path again replaces its body and content type.
  resources_[path] = {std::move(body), std::move(content_type)};
}

// Numeric loopback host; `localhost_url` names the same port by host name.
std::string FixtureServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FixtureServer::url(const std::string& path) const { return origin() + path; }

std::string FixtureServer::localhost_url(const std::string& path) const {
  return "http://localhost:" + std::to_string(port_) + path;
}

void FixtureServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                           gpointer self) {
  const auto& resources = static_cast<FixtureServer*>(self)->resources_;
  const auto it = resources.find(path);
  if (it == resources.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  soup_server_message_set_status(message, 200, nullptr);
  // SOUP_MEMORY_COPY gives the response its own copy of the body, so re-registering the path later
  // does not change a response already set.
  soup_server_message_set_response(message, it->second.content_type.c_str(), SOUP_MEMORY_COPY,
                                   it->second.body.data(), it->second.body.size());
}

}  // namespace kestrimo::script_test
