#pragma once
// The scripts KESTRIMO puts into the main webview: document-start scripts
// attached when the webview is created, and the scripts evaluated in order
// after every finished product page load. Their texts live in src/scripts and
// are compiled in; the page-side chrome (dragging, edge hit testing, window
// button geometry, theme, bridge objects, frame relay) adds its scripts here.

#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace kestrimo::lib {

std::vector<shell::DocumentStartScript> document_start_scripts();
std::vector<std::string_view> product_page_scripts();

}  // namespace kestrimo::lib
