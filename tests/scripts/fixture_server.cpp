#include "fixture_server.h"

#include <gtest/gtest.h>

namespace kestrimo::script_test {

FixtureServer::FixtureServer() : server_(soup_server_new(nullptr, nullptr)) {
  soup_server_add_handler(server_, nullptr, handle, this, nullptr);
  GError* error = nullptr;
  // Both address families, so that "localhost" answers whichever it resolves to.
  if (!soup_server_listen_local(server_, 0, SoupServerListenOptions(0), &error)) {
    ADD_FAILURE() << "fixture server: " << error->message;
    g_error_free(error);
    return;
  }
  GSList* uris = soup_server_get_uris(server_);
  if (uris != nullptr) port_ = static_cast<unsigned>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

FixtureServer::~FixtureServer() {
  soup_server_disconnect(server_);
  g_object_unref(server_);
}

void FixtureServer::page(const std::string& path, std::string html) { pages_[path] = std::move(html); }

std::string FixtureServer::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string FixtureServer::url(const std::string& path) const { return origin() + path; }

std::string FixtureServer::localhost_url(const std::string& path) const {
  return "http://localhost:" + std::to_string(port_) + path;
}

void FixtureServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                           gpointer self) {
  const auto& pages = static_cast<FixtureServer*>(self)->pages_;
  const auto it = pages.find(path);
  if (it == pages.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  soup_server_message_set_status(message, 200, nullptr);
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   it->second.data(), it->second.size());
}

}  // namespace kestrimo::script_test
