#include "lib/page_scripts.h"

namespace kestrimo::lib {

// The chrome scripts arrive with the page-side chrome; until then no page
// script is injected and the lists are empty on purpose.
std::vector<shell::DocumentStartScript> document_start_scripts() { return {}; }

std::vector<std::string_view> product_page_scripts() { return {}; }

}  // namespace kestrimo::lib
