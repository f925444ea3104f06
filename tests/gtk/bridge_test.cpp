// The command bridge in real WebKitGTK: page calls reach the application's
// invoke handler with the caller's identity and settle with its answer;
// nothing but the top document of a webview with the bridge reaches it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

#include "display_session.h"
#include "processes.h"
#include "shell_harness.h"
#include "test_server.h"

namespace kestrimo::gtk_test {
namespace {

using testing::ElementsAre;

// The text of a JSON string without escapes other than \" and \\.
std::string unquote(const std::string& json) {
  std::string text;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] == '\\') ++i;
    text += json[i];
  }
  return text;
}

struct SeenCall {
  std::string command;
  std::string arguments;
  std::string webview;
  std::string window;
  std::string page_url;
};

class BridgeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }

  // The test's command handler: a few commands that answer in different
  // ways, each call recorded.
  void SetUp() override {
    shell.invoke = [this](shell::Invocation call) {
      auto window = call.webview->window();
      calls.push_back({call.command, call.arguments_json, call.webview->label(),
                       window ? (*window)->label() : "<" + window.error() + ">", call.page_url});
      if (call.command == "echo") {
        call.answer.resolve(call.arguments_json);
      } else if (call.command == "nothing") {
        call.answer.resolve_null();
      } else if (call.command == "refuse") {
        call.answer.reject("refused, \"politely\"");
      } else if (call.command == "from_a_worker") {
        std::thread([answer = call.answer] { answer.resolve("[\"worker\"]"); }).detach();
      } else if (call.command == "not_json") {
        call.answer.resolve("{nope");
      } else if (call.command == "twice") {
        call.answer.resolve("1");
        call.answer.resolve("2");
        call.answer.reject("3");
      }
      // Anything else: the Answer goes unanswered with `call`.
    };
  }

  // Starts `invoke` in the page and waits for the promise to settle:
  // ["ok", value] or ["err", reason].
  static std::string invoke_in_page(const shell::WebviewRef& webview, const std::string& invocation) {
    const std::string started = evaluate(
        webview, "(window.__settled = undefined, " + invocation +
                     ".then((v) => { window.__settled = ['ok', v]; }, (e) => { window.__settled = ['err', e]; }), 1)");
    if (started != "1") return "<did not start: " + started + ">";
    // Stringified in the page: WebKit's hand-over of an evaluation's result
    // does not keep the order of an object's keys.
    std::string settled;
    wait_until([&] {
      settled = evaluate(webview, "JSON.stringify(window.__settled) ?? null");
      return settled != "null";
    });
    return settled == "null" ? "<never settled>" : unquote(settled);
  }

  ShellRun shell;
  std::vector<SeenCall> calls;
};

TEST_F(BridgeTest, CallsSettleWithTheHandlersAnswerAndCarryTheCallersIdentity) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>page</title>"}});
  struct Case {
    const char* invocation;
    std::string settled;
  };
  const Case cases[] = {
      {R"(__kestrimoIpc.invoke('echo', {n: 1.5, s: 'x"y', list: [true, null]}))",
       R"(["ok",{"n":1.5,"s":"x\"y","list":[true,null]}])"},
      {"__kestrimoIpc.invoke('echo')", R"(["ok",{}])"},
      // null's text is made once and answers every such call.
      {"__kestrimoIpc.invoke('nothing', {})", R"(["ok",null])"},
      {"__kestrimoIpc.invoke('echo', {after: 'null'})", R"(["ok",{"after":"null"}])"},
      {"__kestrimoIpc.invoke('nothing', {})", R"(["ok",null])"},
      {"__kestrimoIpc.invoke('refuse', {})", R"(["err","refused, \"politely\""])"},
      {"__kestrimoIpc.invoke('from_a_worker', {})", R"(["ok",["worker"]])"},
      {"__kestrimoIpc.invoke('unanswered', {})", R"(["err","the command ended without an answer"])"},
      {"__kestrimoIpc.invoke('not_json', {})", R"(["err","the command answered with text that is not JSON"])"},
      {"__kestrimoIpc.invoke('twice', {})", R"(["ok",1])"},
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    const std::string page = server.url("/page.html");
    ASSERT_TRUE(load(shell, webview, page));
    for (const auto& c : cases) EXPECT_EQ(invoke_in_page(webview, c.invocation), c.settled) << c.invocation;

    ASSERT_EQ(calls.size(), std::size(cases));
    EXPECT_EQ(calls[0].command, "echo");
    EXPECT_EQ(calls[0].arguments, R"({"n":1.5,"s":"x\"y","list":[true,null]})");
    for (const auto& call : calls) {
      EXPECT_EQ(call.webview, "main");
      EXPECT_EQ(call.window, "main");
      EXPECT_EQ(call.page_url, page);
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(BridgeTest, MalformedCallsAreRefusedBeforeTheHandler) {
  // A document-start script of the application's own runs before the
  // bridge's client and can keep the native function, which no page script
  // ever sees; with it, requests the client would never write are forged.
  const shell::DocumentStartScript keep_native{"window.__keptPost = window.__kestrimoBridgePost;"};
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell, {keep_native});
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', null)"),
              R"(["err","the arguments of a command must be one object"])");
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', [1])"),
              R"(["err","the arguments of a command must be one object"])");
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke(42, {})"), R"(["err","the command name must be a string"])");
    // The client has taken the function out of the page's reach.
    EXPECT_EQ(evaluate(webview, "[typeof window.__kestrimoBridgePost, typeof window.__keptPost]"),
              R"(["undefined","function"])");
    const std::string forge = "new Promise((resolve, reject) => window.__keptPost(";
    for (const char* request : {"'echo\\n[1]'", "'echo'", "'echo\\n'", "'echo\\nnull'"}) {
      EXPECT_EQ(invoke_in_page(webview, forge + request + ", resolve, reject))"),
                R"(["err","malformed bridge message"])")
          << request;
    }
    EXPECT_TRUE(calls.empty());
    // The startup page is a page like any other for the bridge.
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', {})"), R"(["ok",{}])");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].page_url, kStartPage);
  });
  ASSERT_TRUE(status) << status.error();
}

// Reports from a frame to the top page, which collects them in __reports.
const char* const kFrameReport = R"(<!doctype html><script>
  const attempt = (what) => { try { return what(); } catch (e) { return 'blocked: ' + e.name; } };
  parent.postMessage({
    origin: location.origin,
    webkit: typeof window.webkit,
    native: typeof window.__kestrimoBridgePost,
    ownIpc: typeof window.__kestrimoIpc,
    parentIpc: attempt(() => typeof parent.__kestrimoIpc),
    call: attempt(() => { parent.__kestrimoIpc.invoke('echo', {from: 'frame'}); return 'called'; }),
  }, '*');
</script>)";

TEST_F(BridgeTest, SubframesReachNothingNativeAndCrossOriginOnesNotEvenTheParent) {
  TestServer other_origin(std::map<std::string, std::string>{{"/frame.html", kFrameReport}});
  TestServer server(std::map<std::string, std::string>{
      {"/frame.html", kFrameReport},
      {"/top.html", "<!doctype html><script>window.__reports = [];"
                    "addEventListener('message', (e) => window.__reports.push(e.data));</script>"
                    "<iframe src='/frame.html'></iframe><iframe src='" + other_origin.url("/frame.html") +
                        "'></iframe>"},
  });
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    ASSERT_TRUE(load(shell, webview, server.url("/top.html")));
    ASSERT_TRUE(wait_until([&] { return evaluate(webview, "window.__reports.length") == "2"; }));
    const std::string same = server.url("");
    const std::string cross = other_origin.url("");
    EXPECT_EQ(unquote(evaluate(webview, "JSON.stringify(window.__reports.find((r) => r.origin === '" + same + "'))")),
              R"({"origin":")" + same + R"(","webkit":"undefined","native":"undefined","ownIpc":"undefined","parentIpc":"object","call":"called"})");
    EXPECT_EQ(unquote(evaluate(webview, "JSON.stringify(window.__reports.find((r) => r.origin === '" + cross + "'))")),
              R"({"origin":")" + cross + R"(","webkit":"undefined","native":"undefined","ownIpc":"undefined","parentIpc":"blocked: SecurityError","call":"blocked: SecurityError"})");
    EXPECT_EQ(evaluate(webview, "typeof window.webkit"), R"("undefined")");

    // What the same-origin frame called through its parent's object went
    // through the parent's bridge, as the parent's own call; nothing came
    // from the cross-origin frame. A last call of the page's own marks the
    // end of what could still arrive.
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', {from: 'top'})"), R"(["ok",{"from":"top"}])");
    std::vector<std::string> arguments;
    for (const auto& call : calls) arguments.push_back(call.arguments + " " + call.page_url);
    EXPECT_THAT(arguments, ElementsAre(R"({"from":"frame"} )" + server.url("/top.html"),
                                       R"({"from":"top"} )" + server.url("/top.html")));
  });
  ASSERT_TRUE(status) << status.error();
}

// The web process learns which pages have the bridge when it starts; one
// started for a webview after its first one was killed must know it too.
TEST_F(BridgeTest, ANewWebProcessGivesTheBridgeAgain) {
  TestServer server(std::map<std::string, std::string>{{"/page.html", "<!doctype html><title>page</title>"}});
  int terminated = 0;
  auto options = main_webview_options();
  options.hooks.web_process_terminated = [&](shell::Webview&) { ++terminated; };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_window(app, shell, main_window_options(), options);
    ASSERT_NE(window, nullptr);
    auto webview = window->main_webview();
    ASSERT_TRUE(load(shell, webview, server.url("/page.html")));
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', {n: 1})"), R"(["ok",{"n":1}])");
    const auto processes = descendants_named(kWebProcess);
    ASSERT_FALSE(processes.empty()) << "no web process under this one";
    for (pid_t pid : processes) kill(pid, SIGKILL);
    ASSERT_TRUE(wait_until([&] { return terminated > 0; }));
    ASSERT_TRUE(load(shell, webview, server.url("/page.html")));
    EXPECT_EQ(invoke_in_page(webview, "__kestrimoIpc.invoke('echo', {n: 2})"), R"(["ok",{"n":2}])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(BridgeTest, WebviewsWithoutTheBridgeHaveNoneAndWithoutAHandlerCallsAreRefused) {
  shell.invoke = nullptr;
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto options = main_webview_options();
    options.bridge = false;
    auto plain = create_window(app, shell, main_window_options(), options);
    ASSERT_NE(plain, nullptr);
    // Nothing native either: the web process gives the function only to
    // bridged pages (here there is no client that would take it away).
    EXPECT_EQ(evaluate(plain->main_webview(),
                       "[typeof window.__kestrimoIpc, typeof window.webkit, typeof window.__kestrimoBridgePost]"),
              R"(["undefined","undefined","undefined"])");

    auto bridged_window = main_window_options();
    bridged_window.label = "second";
    auto bridged_webview = main_webview_options();
    bridged_webview.label = "second";
    auto bridged = create_window(app, shell, bridged_window, bridged_webview);
    ASSERT_NE(bridged, nullptr);
    EXPECT_EQ(invoke_in_page(bridged->main_webview(), "__kestrimoIpc.invoke('echo', {})"),
              R"(["err","the application takes no commands"])");
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
