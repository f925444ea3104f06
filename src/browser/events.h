#pragma once
// What the browser views tell the product page. Each report is the `detail`
// of a `kestrimo:browser` DOM event dispatched in the main webview, written
// as compact JSON with its keys in ascending byte order:
//   load     {"id":…,"loading":true|false,"url":…}
//   title    {"id":…,"title":…}
//   new tab  {"id":…,"newTab":…}
//
// The detail builders are pure; `publish` runs wherever the shell lets it
// (the view hooks call it on the main thread).

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/shell.h"

namespace kestrimo::browser {

inline constexpr std::string_view kEventName = "kestrimo:browser";
// Reports go to the product page, which lives in the main webview.
inline constexpr std::string_view kMainWebviewLabel = "main";

nlohmann::json load_detail(std::string_view id, bool loading, std::string_view url);
nlohmann::json title_detail(std::string_view id, std::string_view title);
nlohmann::json new_tab_detail(std::string_view id, std::string_view url);

// "window.dispatchEvent(new CustomEvent('kestrimo:browser', {detail:<json>}))"
std::string event_script(const nlohmann::json& detail);

// Dispatches the event in the webview labelled `main`, if there is one.
// Evaluation failures are dropped: nobody is waiting for a report.
void publish(shell::App& app, const nlohmann::json& detail);

}  // namespace kestrimo::browser
