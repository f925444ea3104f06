#include "lib/page_scripts.h"

#include <string>

#include "embedded/page_scripts.h"

namespace kestrimo::lib {

// The marker goes into every document of the main webview; the relay into
// every frame, where it stays silent unless it runs in a sub-frame served
// from 127.0.0.1.
std::vector<shell::DocumentStartScript> document_start_scripts() {
  return {{std::string(page_scripts::marker_js), shell::ScriptScope::TopFrame},
          {std::string(page_scripts::frame_relay_js), shell::ScriptScope::AllFrames}};
}

// In this order: the flags, the chrome (which installs itself once per
// document), the bridge objects (replaced on every load).
std::vector<std::string_view> product_page_scripts() {
  return {page_scripts::marker_statement_js, page_scripts::chrome_js, page_scripts::bridge_js};
}

}  // namespace kestrimo::lib
