#pragma once
// The scripts KESTRIMO puts into the main webview: document-start scripts
// attached when the webview is created (the document marker, the frame
// relay), and the scripts evaluated in order after every finished product
// page load (the marker statement, the chrome script, the bridge script).
// Their texts live in src/scripts and are compiled in.

#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace kestrimo::lib {

std::vector<shell::DocumentStartScript> document_start_scripts();
std::vector<std::string_view> product_page_scripts();

}  // namespace kestrimo::lib
