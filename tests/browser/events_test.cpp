#include <string>

#include <gtest/gtest.h>

#include "browser/events.h"

namespace kestrimo::browser {
namespace {

struct ScriptCase {
  const char* name;
  nlohmann::json detail;
  const char* script;
};

class EventScriptTest : public testing::TestWithParam<ScriptCase> {};

// The product page parses nothing: the detail is a JavaScript object literal
// in the script, so its text must be exact, compact and safely escaped.
TEST_P(EventScriptTest, DispatchesTheDetailAsCompactSortedJson) {
  EXPECT_EQ(event_script(GetParam().detail), GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(
    Details, EventScriptTest,
    testing::Values(
        ScriptCase{"LoadStarted", load_detail("browser-a", true, "https://example.com/a?b=c"),
                   "window.dispatchEvent(new CustomEvent('kestrimo:browser', "
                   "{detail:{\"id\":\"browser-a\",\"loading\":true,\"url\":"
                   "\"https://example.com/a?b=c\"}}))"},
        ScriptCase{"LoadFinished", load_detail("browser-a", false, ""),
                   "window.dispatchEvent(new CustomEvent('kestrimo:browser', "
                   "{detail:{\"id\":\"browser-a\",\"loading\":false,\"url\":\"\"}}))"},
        // Quotes, a closing script tag, a line separator and a control
        // character stay inside the string literal.
        ScriptCase{"TitleWithQuotesAndControls",
                   title_detail("browser-a", "\"'</script>\xE2\x80\xA8\n\x01 \xE6\xA0\x87"),
                   "window.dispatchEvent(new CustomEvent('kestrimo:browser', "
                   "{detail:{\"id\":\"browser-a\",\"title\":\"\\\"'</script>\xE2\x80\xA8\\n"
                   "\\u0001 \xE6\xA0\x87\"}}))"},
        // A title with bytes that are not UTF-8 still gives valid JSON.
        ScriptCase{"TitleWithBrokenUtf8", title_detail("browser-a", "a\xFF"),
                   "window.dispatchEvent(new CustomEvent('kestrimo:browser', "
                   "{detail:{\"id\":\"browser-a\",\"title\":\"a\xEF\xBF\xBD\"}}))"},
        // "id" sorts before "newTab" by bytes ('i' < 'n').
        ScriptCase{"NewTab", new_tab_detail("browser-a", "https://example.org/x"),
                   "window.dispatchEvent(new CustomEvent('kestrimo:browser', "
                   "{detail:{\"id\":\"browser-a\",\"newTab\":\"https://example.org/x\"}}))"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrimo::browser
