#include "desktop_chrome/product_url.h"

#include "shell/embedded.h"

namespace kestrimo::desktop_chrome {

bool is_product_url(const url::Url& url) {
  if (url.scheme() == "http" && url.host() == "127.0.0.1") return true;
  if (url.scheme() == shell::kEmbeddedScheme) return true;
  return url.host() == shell::kEmbeddedHost;
}

bool is_product_url(std::string_view text) {
  // Asked about the main webview's page on every chrome command.
  thread_local url::ParseMemo memo;
  const auto& parsed = memo.parse(text);
  return parsed && is_product_url(*parsed);
}

}  // namespace kestrimo::desktop_chrome
