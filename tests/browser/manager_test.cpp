// The desktop_browser command and its views, on the in-memory shell: what
// each action asks of the shell, in which order the checks run, what the
// page hears from a view's hooks, and that the shell's failures come back
// unchanged.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/events.h"
#include "browser/manager.h"
#include "core/url/url.h"
#include "shell/memory/memory_shell.h"

namespace kestrimo::browser {
namespace {

using shell::memory::MemoryApp;
using shell::memory::MemoryWebview;
using shell::memory::MemoryWindow;

// The main webview's address after SetUp: plain HTTP at the loopback address, which CallerTest
// shows is the kind of caller allowed to drive browser views.
constexpr const char* kProductPage = "http://127.0.0.1:4321/board";
constexpr const char* kFirst = "https://example.com/first";
constexpr const char* kSecond = "https://example.org/second";
// Expected answers are built from the manager's own message constants, so these tests compare
// against whatever text the manager sends rather than a copy of it.
const std::string kClosed(kClosedViewMessage);
const std::string kCaller(kCallerMessage);
const std::string kOk = "ok";

// "ok" or the failure text: what the page would be answered, printable.
std::string outcome(const Status& status) { return status ? kOk : status.error(); }

// Each test gets a fresh in-memory app with one window labelled main whose webview shows the
// product page; browser views are created as children of that window.
class BrowserManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Adding the window must succeed, or every later lookup of main and its webview would give
    // null.
    ASSERT_TRUE(app->add_window("main", kProductPage).has_value());
    window = app->memory_window("main");
    main = app->memory_webview("main");
    // 800 points wide at scale factor 2: 1600 device pixels.
    window->frame_value = {0, 0, 800, 600};
    window->scale = 2;
  }

  // Runs a request as if the main webview had sent it and turns the status into ok or the failure
  // text.
  std::string run(const Request& request) {
    return outcome(run_request(app, app->webview("main"), request));
  }
  // The defaults open browser-a at kFirst, the state most tests start from.
  std::string open(const std::string& id = "browser-a", const std::string& url = kFirst) {
    return run(Open{id, url});
  }
  // Null when no view has that label; AfterCloseOpenMakesANewView expects the reopened view here,
  // not the closed one.
  std::shared_ptr<MemoryWebview> view(const std::string& id = "browser-a") {
    return app->memory_webview(id);
  }
  // The scripts evaluated in the main webview since the last call.
  std::vector<std::string> published() {
    // Slices from the last seen index, so each call returns only the scripts since the previous
    // call; calling it and dropping the result sets a baseline.
    std::vector<std::string> scripts(main->evaluated_scripts.begin() + seen_scripts_,
                                     main->evaluated_scripts.end());
    seen_scripts_ = main->evaluated_scripts.size();
    return scripts;
  }
  // The window's operation log entries for `id` since the last call.
  std::vector<std::string> calls_of(const std::string& id) {
    std::vector<std::string> entries;
    // Scans only entries added since the last call and keeps those that start with the id and a
    // dot, so a browser-a query never picks up main.url; the cursor then passes over every entry,
    // matched or not.
    for (std::size_t i = seen_calls_; i < window->calls.size(); ++i) {
      if (window->calls[i].starts_with(id + ".")) entries.push_back(window->calls[i]);
    }
    seen_calls_ = window->calls.size();
    return entries;
  }
  // A visible request to place browser-a at x 100, y 50, sized 400 by 300 page pixels, with the
  // given page viewport width.
  static Bounds shown(double viewport_width) {
    return Bounds{"browser-a", 100, 50, 400, 300, viewport_width, true};
  }

  // Created anew for each test object; HooksDoNotKeepTheApplicationAlive resets it to show that
  // nothing else keeps the app alive.
  std::shared_ptr<MemoryApp> app = std::make_shared<MemoryApp>();
  std::shared_ptr<MemoryWindow> window;
  std::shared_ptr<MemoryWebview> main;

 private:
  // Both cursors start at zero, so the first published or calls_of call returns everything logged
  // so far.
  std::size_t seen_scripts_ = 0;
  std::size_t seen_calls_ = 0;
};

TEST_F(BrowserManagerTest, OpenMakesAHiddenUntrustedViewOffScreen) {
  // Clearing the log drops SetUp's entries, so the expected list holds exactly the calls that open
  // makes: the caller's URL check, the creation, then a hide.
  window->calls.clear();
  // The upper-case scheme and mixed-case host show that the view receives the parser's normalised
  // URL, not the text as sent.
  ASSERT_EQ(open("browser-a", "HTTPS://Example.COM/first"), kOk);
  EXPECT_EQ(window->calls, (std::vector<std::string>{"main.url", "add_child_webview",
                                                     "browser-a.hide"}));

  // Looked up again by label, so the check covers the view that the manager registered.
  const auto created = view();
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(window->children(), std::vector{created});
  EXPECT_EQ(created->current_url(), kFirst);  // the parser's serialisation
  // A new view waits at -10000, -10000 with size 1 by 1 until a visible Bounds request places it.
  EXPECT_EQ(created->bounds(), (shell::Rect{-10000, -10000, 1, 1}));
  EXPECT_EQ(created->is_visible(), false);
  const shell::WebviewOptions& options = created->options();
  // No bridge and no injected scripts; permission requests are denied and downloads refused.
  EXPECT_FALSE(options.bridge);
  EXPECT_TRUE(options.scripts.empty());
  EXPECT_FALSE(options.focused);
  EXPECT_TRUE(options.deny_permission_requests);
  EXPECT_FALSE(options.allow_downloads);
  // Every hook is installed; the hook tests below fire each one.
  EXPECT_TRUE(options.hooks.navigation && options.hooks.page_load && options.hooks.title_changed &&
              options.hooks.new_window && options.hooks.web_process_terminated);
  EXPECT_TRUE(created->navigations.empty()) << "the view loads its URL from creation";
}

// A repeated open with an existing id answers ok without examining the new URL, even a non-web or
// unparsable one, and neither navigates nor adds a child.
TEST_F(BrowserManagerTest, OpenOfAnExistingViewChangesNothing) {
  ASSERT_EQ(open("browser-a", kFirst), kOk);
  EXPECT_EQ(open("browser-a", kSecond), kOk);
  EXPECT_EQ(open("browser-a", "not a url"), kOk);
  EXPECT_EQ(open("browser-a", "mailto:someone@example.com"), kOk);

  EXPECT_EQ(window->children().size(), 1u);
  EXPECT_EQ(view()->current_url(), kFirst);
  EXPECT_TRUE(view()->navigations.empty());
}

TEST_F(BrowserManagerTest, AfterCloseOpenMakesANewView) {
  ASSERT_EQ(open("browser-a", kFirst), kOk);
  const auto first = view();
  // After Close the old view reports closed and Reload answers the closed message, so its label no
  // longer resolves to a live view.
  ASSERT_EQ(run(Close{"browser-a"}), kOk);
  EXPECT_TRUE(first->is_closed());
  EXPECT_EQ(run(Reload{"browser-a"}), kClosed);

  ASSERT_EQ(open("browser-a", kSecond), kOk);
  EXPECT_NE(view(), first);
  EXPECT_EQ(view()->current_url(), kSecond);
  // The closed view still counts among the window's children, so the reopened view makes two.
  EXPECT_EQ(window->children().size(), 2u);
}

TEST_F(BrowserManagerTest, NavigateLoadsOnlyWebDestinations) {
  ASSERT_EQ(open(), kOk);
  // A parsable non-web URL gets the scheme message, while text that does not parse gets the
  // parser's own error; neither one navigates.
  EXPECT_EQ(run(Navigate{"browser-a", "mailto:someone@example.com"}),
            std::string("Only HTTP(S) browser destinations are supported"));
  EXPECT_EQ(run(Navigate{"browser-a", "no scheme"}), url::parse("no scheme").error());
  EXPECT_TRUE(view()->navigations.empty());

  EXPECT_EQ(run(Navigate{"browser-a", "http://Example.org:80/a b"}), kOk);
  EXPECT_EQ(view()->navigations, std::vector<std::string>{"http://example.org/a%20b"});
}

struct ScriptActionCase {
  const char* name;
  Request request;
  const char* script;
};

class ScriptActionTest : public BrowserManagerTest,
                         public testing::WithParamInterface<ScriptActionCase> {};

// Each history or load action evaluates exactly one fixed script in the view and publishes nothing
// to main.
TEST_P(ScriptActionTest, EvaluatesItsScriptInTheView) {
  ASSERT_EQ(open(), kOk);
  EXPECT_EQ(run(GetParam().request), kOk);
  EXPECT_EQ(view()->evaluated_scripts, std::vector<std::string>{GetParam().script});
  EXPECT_TRUE(published().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ScriptActionTest,
    testing::Values(ScriptActionCase{"Back", Back{"browser-a"}, "history.back()"},
                    ScriptActionCase{"Forward", Forward{"browser-a"}, "history.forward()"},
                    ScriptActionCase{"Reload", Reload{"browser-a"}, "location.reload()"},
                    ScriptActionCase{"Stop", Stop{"browser-a"}, "window.stop()"}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlacementCase {
  const char* name;
  double width_points;
  double scale;
  double viewport_width;
  shell::Rect expected;
};

class PlacementTest : public BrowserManagerTest,
                      public testing::WithParamInterface<PlacementCase> {};

// Position, then size, then show, at r = (inner width / scale) / viewportWidth.
TEST_P(PlacementTest, PlacesThenShowsAtTheWindowToPageRatio) {
  ASSERT_EQ(open(), kOk);
  // The window's width is set in points; the test also varies the scale, and the expected
  // rectangles show that the ratio depends only on the width in points and the viewport.
  window->frame_value.width = GetParam().width_points;
  window->scale = GetParam().scale;
  // Discards the entries from open so only the placement calls are compared.
  calls_of("browser-a");

  ASSERT_EQ(run(shown(GetParam().viewport_width)), kOk);
  EXPECT_EQ(calls_of("browser-a"),
            (std::vector<std::string>{"browser-a.set_position", "browser-a.set_size", "browser-a.show"}));
  EXPECT_EQ(view()->bounds(), GetParam().expected);
  EXPECT_EQ(view()->is_visible(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, PlacementTest,
    testing::Values(
        PlacementCase{"SameWidthAtScale2", 800, 2, 800, {100, 50, 400, 300}},
        PlacementCase{"PageZoomedTo125Percent", 800, 2, 640, {125, 62.5, 500, 375}},
        PlacementCase{"WiderWindowAtScale1", 1600, 1, 800, {200, 100, 800, 600}},
        PlacementCase{"PageZoomedOutInAWideWindow", 1600, 1, 1000, {160, 80, 640, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserManagerTest, HidingKeepsPositionAndSize) {
  ASSERT_EQ(open(), kOk);
  ASSERT_EQ(run(shown(800)), kOk);
  calls_of("browser-a");

  // Not visible, a half-point width, and a zero height with a viewport of -1 each only hide the
  // view; the last case shows the hide is chosen before the viewport is checked.
  for (const Bounds& hiding : {Bounds{"browser-a", 1, 2, 3, 4, 0, false},
                               Bounds{"browser-a", 1, 2, 0.5, 400, 800, true},
                               Bounds{"browser-a", 1, 2, 400, 0, -1, true}}) {
    ASSERT_EQ(run(hiding), kOk);
    EXPECT_EQ(calls_of("browser-a"), std::vector<std::string>{"browser-a.hide"});
    EXPECT_EQ(view()->is_visible(), false);
    // Hiding leaves the rectangle placed by shown(800) in place.
    EXPECT_EQ(view()->bounds(), (shell::Rect{100, 50, 400, 300}));
    // Resets the cursor so each case sees only its own hide.
    calls_of("browser-a");
  }
}

TEST_F(BrowserManagerTest, InvalidBoundsChangeNothing) {
  ASSERT_EQ(open(), kOk);
  ASSERT_EQ(run(shown(800)), kOk);
  calls_of("browser-a");

  // A negative x and a zero viewport on visible requests are rejected before any call reaches the
  // view, so it stays shown.
  EXPECT_EQ(run(Bounds{"browser-a", -0.5, 0, 10, 10, 800, true}), std::string("Invalid browser bounds"));
  EXPECT_EQ(run(Bounds{"browser-a", 0, 0, 10, 10, 0, true}), std::string("Invalid browser viewport"));
  EXPECT_TRUE(calls_of("browser-a").empty());
  EXPECT_EQ(view()->is_visible(), true);
}

TEST_F(BrowserManagerTest, AFailedPlacementStepStopsTheSequenceAndKeepsEarlierSteps) {
  ASSERT_EQ(open(), kOk);
  // With set_size failing, the position is already applied but the size stays the 1 by 1 from
  // creation and show is never called.
  view()->errors["set_size"] = "size refused";
  calls_of("browser-a");

  EXPECT_EQ(run(shown(800)), std::string("size refused"));
  EXPECT_EQ(calls_of("browser-a"),
            (std::vector<std::string>{"browser-a.set_position", "browser-a.set_size"}));
  EXPECT_EQ(view()->bounds(), (shell::Rect{100, 50, 1, 1}));
  EXPECT_EQ(view()->is_visible(), false);
}

struct ShellFaultCase {
  const char* name;
  std::string target;  // "window", "view" or "main"
  std::string operation;
  Request request;
};

class ShellFaultTest : public BrowserManagerTest,
                       public testing::WithParamInterface<ShellFaultCase> {};

// Each case makes one named shell operation fail on the window, the view or main and expects the
// manager to answer with exactly that text.
TEST_P(ShellFaultTest, TheShellsTextIsTheAnswer) {
  ASSERT_EQ(open(), kOk);
  const std::string text = "shell says no to " + GetParam().operation;
  if (GetParam().target == "window") window->errors[GetParam().operation] = text;
  if (GetParam().target == "view") view()->errors[GetParam().operation] = text;
  if (GetParam().target == "main") main->errors[GetParam().operation] = text;
  EXPECT_EQ(run(GetParam().request), text);
}

// The CallerUrl case shows main's URL is read before anything else; the visible Bounds cases reach
// inner_size, scale_factor, set_position and show, while the invisible one reaches only hide.
INSTANTIATE_TEST_SUITE_P(
    Operations, ShellFaultTest,
    testing::Values(
        ShellFaultCase{"CreateView", "window", "add_child_webview", Open{"browser-b", kFirst}},
        ShellFaultCase{"CallerUrl", "main", "url", Reload{"browser-a"}},
        ShellFaultCase{"Navigate", "view", "navigate", Navigate{"browser-a", kSecond}},
        ShellFaultCase{"Evaluate", "view", "evaluate_script", Back{"browser-a"}},
        ShellFaultCase{"Hide", "view", "hide", Bounds{"browser-a", 0, 0, 0, 0, 0, false}},
        ShellFaultCase{"InnerSize", "window", "inner_size", Bounds{"browser-a", 0, 0, 9, 9, 9, true}},
        ShellFaultCase{"ScaleFactor", "window", "scale_factor", Bounds{"browser-a", 0, 0, 9, 9, 9, true}},
        ShellFaultCase{"SetPosition", "view", "set_position", Bounds{"browser-a", 0, 0, 9, 9, 9, true}},
        ShellFaultCase{"Show", "view", "show", Bounds{"browser-a", 0, 0, 9, 9, 9, true}},
        ShellFaultCase{"Close", "view", "close", Close{"browser-a"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MissingViewCase {
  const char* name;
  Request request;
  std::string answer;
};

class MissingViewTest : public BrowserManagerTest,
                        public testing::WithParamInterface<MissingViewCase> {};

// Looked up before the url or the bounds are examined.
TEST_P(MissingViewTest, AnswersClosedExceptForClose) {
  // No view was opened, so the window gains no children; bad URLs and bad bounds still answer
  // closed because the lookup runs first, and Close of a missing view answers ok.
  EXPECT_EQ(run(GetParam().request), GetParam().answer);
  EXPECT_TRUE(window->children().empty());
}

INSTANTIATE_TEST_SUITE_P(
    NeverOpened, MissingViewTest,
    testing::Values(
        MissingViewCase{"Navigate", Navigate{"browser-x", kFirst}, kClosed},
        MissingViewCase{"NavigateToBadUrl", Navigate{"browser-x", "mailto:a@b"}, kClosed},
        MissingViewCase{"Bounds", Bounds{"browser-x", 1, 1, 10, 10, 800, true}, kClosed},
        MissingViewCase{"BadBounds", Bounds{"browser-x", -1, 1, 10, 10, 0, true}, kClosed},
        MissingViewCase{"Back", Back{"browser-x"}, kClosed},
        MissingViewCase{"Forward", Forward{"browser-x"}, kClosed},
        MissingViewCase{"Reload", Reload{"browser-x"}, kClosed},
        MissingViewCase{"Stop", Stop{"browser-x"}, kClosed},
        MissingViewCase{"Close", Close{"browser-x"}, kOk}),
    [](const auto& info) { return std::string(info.param.name); });

struct CallerCase {
  const char* name;
  std::string caller;  // "main" or the label of a browser view
  std::string caller_url;
  Request request;
  std::string answer;
};

class CallerTest : public BrowserManagerTest, public testing::WithParamInterface<CallerCase> {};

// Caller first, identity second, the view's existence third.
TEST_P(CallerTest, OnlyTheProductPageInMainDrivesViews) {
  ASSERT_EQ(open("browser-existing", kFirst), kOk);
  // Sets the caller's current URL, which the manager reads to decide whether that webview may act.
  app->memory_webview(GetParam().caller)->set_current_url(GetParam().caller_url);
  EXPECT_EQ(outcome(run_request(app, app->webview(GetParam().caller), GetParam().request)),
            GetParam().answer);
  // Only a successful open adds a child beside browser-existing.
  const bool created = GetParam().answer == kOk && std::holds_alternative<Open>(GetParam().request);
  EXPECT_EQ(window->children().size(), created ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Callers, CallerTest,
    testing::Values(
        CallerCase{"ProductPage", "main", "http://127.0.0.1:9/", Open{"browser-b", kFirst}, kOk},
        CallerCase{"StartupPage", "main", "kestrimo-app://kestrimo.invalid/index.html",
                   Open{"browser-b", kFirst}, kOk},
        CallerCase{"SecureLoopback", "main", "https://127.0.0.1:9/", Open{"browser-b", kFirst},
                   kCaller},
        CallerCase{"LoopbackByName", "main", "http://localhost:9/", Open{"browser-b", kFirst},
                   kCaller},
        CallerCase{"WebPageInMain", "main", "https://example.com/", Close{"browser-existing"},
                   kCaller},
        CallerCase{"BrowserViewAtLoopback", "browser-existing", "http://127.0.0.1:9/",
                   Open{"browser-b", kFirst}, kCaller},
        CallerCase{"WrongCallerAndBadIdentity", "main", "http://localhost:9/",
                   Open{"bad id", kFirst}, kCaller},
        CallerCase{"BadIdentityForAMissingView", "main", "http://127.0.0.1:9/",
                   Navigate{"browser_x", "mailto:a@b"}, std::string("Invalid browser identity")},
        CallerCase{"BadIdentityBeforeBadUrl", "main", "http://127.0.0.1:9/", Open{"main", "x"},
                   std::string("Invalid browser identity")},
        CallerCase{"NewViewWithBadUrl", "main", "http://127.0.0.1:9/", Open{"browser-b", "file:///x"},
                   std::string("Only HTTP(S) browser destinations are supported")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserManagerTest, ViewHooksReportToTheMainWebview) {
  ASSERT_EQ(open(), kOk);
  // Discards whatever main evaluated so far, so only the hooks' scripts are compared.
  published();
  auto& opened = *view();

  // Each hook fired on the view publishes one event script to main, in firing order.
  app->fire_page_load(opened, shell::PageLoadEvent::Started, kSecond);
  app->fire_title(opened, "A \"quoted\" title");
  app->fire_page_load(opened, shell::PageLoadEvent::Finished, kSecond);
  app->fire_web_process_terminated(opened);

  EXPECT_EQ(published(), (std::vector<std::string>{
                             event_script(load_detail("browser-a", true, kSecond)),
                             event_script(title_detail("browser-a", "A \"quoted\" title")),
                             event_script(load_detail("browser-a", false, kSecond)),
                             // A dead page reports its load as over.
                             event_script(load_detail("browser-a", false, kSecond)),
                         }));
  // The view itself evaluates nothing; reports go only to main.
  EXPECT_TRUE(opened.evaluated_scripts.empty());
}

struct NewWindowCase {
  const char* name;
  const char* target;
  const char* new_tab;  // nullptr: nothing is published
};

class NewWindowTest : public BrowserManagerTest, public testing::WithParamInterface<NewWindowCase> {};

// Only HTTP(S) targets without credentials are published, in the parser's form; the request opens
// no window and the view stays at its URL.
TEST_P(NewWindowTest, OnlyWebTargetsBecomeNewTabDetails) {
  ASSERT_EQ(open(), kOk);
  published();
  app->fire_new_window(*view(), GetParam().target);
  if (GetParam().new_tab == nullptr) {
    EXPECT_TRUE(published().empty());
  } else {
    EXPECT_EQ(published(), std::vector{event_script(new_tab_detail("browser-a", GetParam().new_tab))});
  }
  EXPECT_EQ(window->children().size(), 1u);
  EXPECT_EQ(view()->current_url(), kFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NewWindowTest,
    testing::Values(NewWindowCase{"Https", "https://example.com/x", "https://example.com/x"},
                    NewWindowCase{"HttpNormalised", "HTTP://Example.com", "http://example.com/"},
                    NewWindowCase{"Mailto", "mailto:someone@example.com", nullptr},
                    NewWindowCase{"JavaScript", "javascript:alert(1)", nullptr},
                    NewWindowCase{"Blank", "about:blank", nullptr},
                    NewWindowCase{"Empty", "", nullptr},
                    NewWindowCase{"Credentials", "https://user@example.com/", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// HTTP and HTTPS pass, including loopback and upper-case schemes; other schemes, the app's own
// schemes, URLs with credentials and the empty string are refused.
TEST_F(BrowserManagerTest, NavigationFilterLetsOnlyWebDestinationsThrough) {
  ASSERT_EQ(open(), kOk);
  auto& opened = *view();
  for (const char* allowed : {"https://example.com/", "http://127.0.0.1:8/x", "HTTPS://A.B"}) {
    EXPECT_TRUE(app->decide_navigation(opened, allowed)) << allowed;
  }
  for (const char* refused : {"mailto:a@b", "file:///etc/passwd", "data:text/html,x", "javascript:1",
                              "blob:https://example.com/1", "about:blank", "kestrimo://auth",
                              "kestrimo-app://kestrimo.invalid/index.html", "https://u:p@a.b/", ""}) {
    EXPECT_FALSE(app->decide_navigation(opened, refused)) << refused;
  }
  EXPECT_TRUE(published().empty()) << "a refused navigation is not reported";
}

// With main closed, firing every hook evaluates nothing in the view.
TEST_F(BrowserManagerTest, WithoutMainHooksPublishNothing) {
  ASSERT_EQ(open(), kOk);
  auto opened = view();
  ASSERT_TRUE(main->close().has_value());
  ASSERT_EQ(app->webview("main"), nullptr);

  app->fire_page_load(*opened, shell::PageLoadEvent::Finished, kFirst);
  app->fire_title(*opened, "t");
  app->fire_new_window(*opened, "https://example.com/");
  app->fire_web_process_terminated(*opened);
  EXPECT_TRUE(opened->evaluated_scripts.empty());
}

TEST_F(BrowserManagerTest, HooksDoNotKeepTheApplicationAlive) {
  ASSERT_EQ(open(), kOk);
  // The hooks are copied before the app is released so they can still be called once it is gone.
  const shell::WebviewHooks hooks = view()->options().hooks;
  auto& opened = *view();
  std::weak_ptr<MemoryApp> gone = app;
  // The fixture held the last strong reference, as the expired check below confirms.
  app.reset();
  // The hooks hold the application weakly: it is gone, and they say nothing.
  EXPECT_TRUE(gone.expired());
  // Calling a hook after the app is gone must simply return.
  hooks.title_changed(opened, "after the end");
}

// The command runs inside a spawned task and must settle the page call exactly once, resolving
// null on success or rejecting with the message.
TEST_F(BrowserManagerTest, TheCommandAnswersOnceFromAWorker) {
  struct Case {
    std::string arguments;
    std::string answer;  // "resolve <json>" or "reject <message>"
  };
  // An unknown extra field is ignored and an existing id answers null even with a bad URL; a
  // missing field or a duplicate key rejects with the parser's message.
  const std::vector<Case> cases = {
      {R"({"request":{"action":"open","id":"browser-a","url":"https://example.com/"}})", "resolve null"},
      {R"({"request":{"action":"open","id":"browser-a","url":"x"},"extra":1})", "resolve null"},
      {R"({"request":{"action":"reload","id":"browser-z"}})", "reject " + kClosed},
      {R"({"request":{"action":"open","id":"browser-a"}})",
       "reject invalid argument `request` for command `desktop_browser`: missing field `url`"},
      {R"({"request":{"action":"close","id":"browser-a","id":"browser-b"}})",
       "reject invalid argument `request` for command `desktop_browser`: duplicate key `id` at line 1 column 50"},
  };
  for (const Case& c : cases) {
    auto call = std::make_shared<shell::memory::PageCall>();
    const shell::Answer answer(call);
    ASSERT_TRUE(app->spawn_task([this, arguments = c.arguments, answer] {
      desktop_browser(app, app->webview("main"), arguments, answer);
    }).has_value());
    // One task ran, so the command finished inside the worker before the outcome is read.
    EXPECT_EQ(app->run_tasks(), 1);
    const auto settled = call->outcome();
    ASSERT_TRUE(settled.has_value()) << c.arguments;
    // The outcome is optional and then holds either the resolved JSON text or an error, which is
    // why success is dereferenced twice.
    EXPECT_EQ(*settled ? "resolve " + **settled : "reject " + settled->error(), c.answer) << c.arguments;
    // A second settle of the same call would show up here as a count above one.
    EXPECT_EQ(call->answers(), 1);
  }
}

}  // namespace
}  // namespace kestrimo::browser
