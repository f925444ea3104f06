// The embedded startup page in real WebKitGTK: the failure hook writes plain
// text, the colours follow GTK's dark preference, and the text block keeps
// its width and stays centred in the main window.
#include <gtest/gtest.h>

#include <string>

#include "display_session.h"
#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

class StartupPageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_display_session(); }
  void TearDown() override { set_prefer_dark(false); }

  static void set_prefer_dark(bool dark) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
                 nullptr);
  }

  ShellRun shell;
};

TEST_F(StartupPageTest, FailureHookShowsTheMessageAsPlainTextAfterThePrefix) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto view = window->main_webview();
    ASSERT_TRUE(window->main_webview()->evaluate_script(R"(window.kestrimoStartupFailed?.("first");)"));
    ASSERT_TRUE(window->main_webview()->evaluate_script(
        R"(window.kestrimoStartupFailed?.("<b>x</b> \"q\"\n");)"));
    // The last call wins; markup stays text, quotes and the newline survive.
    EXPECT_EQ(evaluate(view, "[document.getElementById('status').textContent, "
                             "document.getElementById('status').childElementCount, "
                             "document.querySelectorAll('b').length]"),
              R"(["启动失败：<b>x</b> \"q\"\n",0,0])");
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(StartupPageTest, ColoursFollowGtkDarkPreference) {
  struct Case {
    bool dark;
    const char* colours;  // [text, background, paragraph text] as computed
  };
  const Case cases[] = {
      {false, R"c(["rgb(21, 21, 21)","rgb(255, 255, 255)","color(srgb 0.082353 0.082353 0.082353 / 0.62)"])c"},
      {true, R"c(["rgb(245, 245, 245)","rgb(0, 0, 0)","color(srgb 0.960784 0.960784 0.960784 / 0.62)"])c"},
      {false, R"c(["rgb(21, 21, 21)","rgb(255, 255, 255)","color(srgb 0.082353 0.082353 0.082353 / 0.62)"])c"},
  };
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    auto view = window->main_webview();
    for (const auto& c : cases) {
      set_prefer_dark(c.dark);
      // WebKitGTK passes the preference to the page as prefers-color-scheme.
      const std::string expected_match = c.dark ? "true" : "false";
      EXPECT_TRUE(wait_until([&] {
        return evaluate(view, "matchMedia('(prefers-color-scheme: dark)').matches") == expected_match;
      }, 20s)) << "dark " << c.dark;
      EXPECT_EQ(evaluate(view, "[getComputedStyle(document.documentElement).color, "
                               "getComputedStyle(document.documentElement).backgroundColor, "
                               "getComputedStyle(document.getElementById('status')).color]"),
                c.colours)
          << "dark " << c.dark;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

TEST_F(StartupPageTest, TextBlockIs480WideAndCentredAtEveryWindowWidth) {
  auto status = shell.run([&](const shell::AppHandle& app) {
    auto window = create_main_window(app, shell);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->show());
    auto view = window->main_webview();
    // 1440 is the opening width, 1024 the narrowest the window allows.
    for (int width : {1440, 1024, 1920}) {
      gtk_window_resize(native_window(window), width, 800);
      ASSERT_TRUE(wait_until([&] { return evaluate(view, "innerWidth") == std::to_string(width); }, 10s))
          << "the page never got " << width << " px; it has " << evaluate(view, "innerWidth");
      const int left = (width - 480) / 2;
      EXPECT_EQ(evaluate(view, "(() => { const r = document.querySelector('main')"
                               ".getBoundingClientRect(); return [r.left, r.width, innerWidth - r.right]; })()"),
                "[" + std::to_string(left) + ",480," + std::to_string(left) + "]")
          << "at " << width;
      // The heading and the status line are centred inside it.
      EXPECT_EQ(evaluate(view, "['h1', '#status'].map((s) => { const r = document.querySelector(s)"
                               ".getBoundingClientRect(); return Math.round(r.left + r.width / 2); })"),
                "[" + std::to_string(width / 2) + "," + std::to_string(width / 2) + "]")
          << "at " << width;
    }
  });
  ASSERT_TRUE(status) << status.error();
}

}  // namespace
}  // namespace kestrimo::gtk_test
