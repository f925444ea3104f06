#include "browser/events.h"

#include "core/json/writer.h"

namespace kestrimo::browser {

nlohmann::json load_detail(std::string_view id, bool loading, std::string_view url) {
  return {{"id", id}, {"loading", loading}, {"url", url}};
}

nlohmann::json title_detail(std::string_view id, std::string_view title) {
  return {{"id", id}, {"title", title}};
}

nlohmann::json new_tab_detail(std::string_view id, std::string_view url) {
  return {{"id", id}, {"newTab", url}};
}

std::string event_script(const nlohmann::json& detail) {
  return "window.dispatchEvent(new CustomEvent('kestrimo:browser', {detail:" +
         json::write(detail) + "}))";
}

void publish(shell::App& app, const nlohmann::json& detail) {
  const shell::WebviewRef main = app.webview(kMainWebviewLabel);
  if (!main) return;
  (void)main->evaluate_script(event_script(detail));
}

}  // namespace kestrimo::browser
