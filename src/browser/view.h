#pragma once
// How a browser view is made: an untrusted web page in a child webview of
// the main window, with no command bridge and no page scripts of ours, whose
// navigations are held to http(s) destinations and whose page loads, title
// changes and new-window requests are reported to the product page.

#include <memory>
#include <string>

#include "shell/shell.h"

namespace kestrimo::browser {

// The options for a new browser view labelled `id` that starts loading `url`.
// Its hooks reach the application through `app`, held weakly: the view
// belongs to the application and must not keep it alive.
shell::WebviewOptions view_options(std::weak_ptr<shell::App> app, const std::string& id,
                                   const std::string& url);

}  // namespace kestrimo::browser
