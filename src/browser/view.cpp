#include "browser/view.h"

#include <utility>

#include "browser/events.h"
#include "browser/request.h"
#include "core/url/url.h"

namespace kestrimo::browser {
namespace {

// The destination test on a URL as the toolkit reports it.
bool allowed_text(const std::string& text) {
  const auto parsed = url::parse(text);
  return parsed && allowed_url(*parsed);
}

void publish_to(const std::weak_ptr<shell::App>& app, const nlohmann::json& detail) {
  if (const auto alive = app.lock()) publish(*alive, detail);
}

}  // namespace

shell::WebviewOptions view_options(std::weak_ptr<shell::App> app, const std::string& id,
                                   const std::string& url) {
  shell::WebviewOptions options;
  options.label = id;
  options.url = url;
  // A page from anywhere on the web: it gets neither the command bridge
  // (and so no drag regions) nor any script of ours (`scripts` stays empty),
  // may not use the camera, location and the like, and saves nothing.
  options.bridge = false;
  options.deny_permission_requests = true;
  options.allow_downloads = false;
  // Created hidden and off-screen; the product page keeps the keyboard.
  options.focused = false;

  // Installed in this order: navigation filter, page load, title, new window.
  options.hooks.navigation = [](shell::Webview&, const std::string& target) {
    return allowed_text(target);
  };
  options.hooks.page_load = [app](shell::Webview& view, shell::PageLoadEvent event,
                                  const std::string& loaded) {
    publish_to(app, load_detail(view.label(), event == shell::PageLoadEvent::Started, loaded));
  };
  options.hooks.title_changed = [app](shell::Webview& view, const std::string& title) {
    publish_to(app, title_detail(view.label(), title));
  };
  // The shell refuses every new window; a web destination becomes a
  // suggestion to the product page, anything else (mailto:, javascript:,
  // about:) is dropped without a word.
  options.hooks.new_window = [app, opened_as = id](shell::Webview&, const std::string& target) {
    const auto parsed = url::parse(target);
    if (!parsed || !allowed_url(*parsed)) return;
    publish_to(app, new_tab_detail(opened_as, parsed->href()));
  };
  // A crashed page shows nothing and will not finish its load by itself;
  // telling the product page the load is over lets it offer a reload or a
  // close instead of a spinner that never stops.
  options.hooks.web_process_terminated = [app](shell::Webview& view) {
    const auto current = view.url();
    publish_to(app, load_detail(view.label(), false, current ? *current : std::string()));
  };
  return options;
}

}  // namespace kestrimo::browser
