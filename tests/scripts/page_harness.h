#pragma once
// A WebKitGTK webview in a real window that carries KESTRIMO's page scripts
// the way the program does: the marker script (top frame), the frame relay
// script (all frames) and the shell's drag-region script (top frame) at
// document start, and after every finished load
// of a product page the marker statement, the chrome script and the bridge
// script, then the window mode through `refresh`. The shell's command bridge
// is replaced by a recorder: every call lands in `calls()`, and the test
// decides when and how it is answered. A page zoom request is applied to the
// webview for real before it is answered.
//
// Input is real (XTest through xdotool), so the page sees trusted events.
// The probe script (probe.js) records in the page what input arrived, the
// console errors and the frame protocol's messages.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/gtk/main_loop.h"

namespace kestrimo::script_test {

using namespace std::chrono_literals;
using nlohmann::json;

using gtk_test::wait_until;
// Standard output of a shell command.
std::string command_output(const std::string& command);

// Owners for the GLib and GTK objects the harness holds.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
struct WidgetDestroy {
  void operator()(GtkWindow* window) const { gtk_widget_destroy(GTK_WIDGET(window)); }
};
struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

struct Call {
  std::string command;
  json args;
  friend bool operator==(const Call&, const Call&) = default;
};
inline void PrintTo(const Call& call, std::ostream* out) {
  *out << call.command << " " << call.args.dump();
}

// The calls the chrome script makes, as the recorder sees them.
inline Call drag_call() { return {"shell_start_dragging", json::object()}; }
inline Call resize_call(const std::string& edge) { return {"desktop_begin_resize", {{"edge", edge}}}; }
inline Call geometry_call(double x, double y, double spacing) {
  return {"desktop_sync_traffic_lights", {{"x", x}, {"y", y}, {"spacing", spacing}}};
}
inline Call appearance_call(bool dark) { return {"desktop_set_sidebar_appearance", {{"dark", dark}}}; }
inline Call zoom_call(double factor) { return {"shell_set_zoom", {{"label", "main"}, {"value", factor}}}; }

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

struct Rgb {
  int red = 0;
  int green = 0;
  int blue = 0;
};

class PageHarness {
 public:
  struct Options {
    // Whether finished product loads get the marker statement, the chrome
    // script and the bridge script; off, a page has only the document-start
    // scripts, as a page outside the product has.
    bool product_scripts = true;
    // Shortens the zoom control's hide delay (the chrome script's test hook).
    std::optional<int> zoom_hide_ms;
    // The window mode `refresh` reports after each load.
    bool refresh_after_load = true;
    // The window's size in points; the webview fills it.
    int width = 1000;
    int height = 700;
    bool can_resize = true;
    bool fullscreen = false;
  };

  PageHarness();
  explicit PageHarness(Options options);
  PageHarness(const PageHarness&) = delete;
  PageHarness& operator=(const PageHarness&) = delete;
  ~PageHarness();

  // Loads `url` and waits until it has finished loading and, for a product
  // page, until the chrome script has installed itself and run its first
  // sync.
  bool load(const std::string& url);
  bool reload();

  // JSON of `expression` evaluated in the top document; a thrown exception
  // or a timeout fails the test and gives null.
  json evaluate(const std::string& expression);
  // Runs `script` in the top document without waiting for it.
  void run(const std::string& script);
  // Waits until `expression` evaluates to true.
  bool wait_for(const std::string& expression, std::chrono::milliseconds timeout = 30s);
  // What `refresh` tells the page, as the native side does after a load or
  // a full-screen transition.
  void refresh(bool can_resize, bool fullscreen);
  // The chrome script's text evaluated once more in the current document.
  void evaluate_chrome_script_again();
  // Returns once everything the page has sent so far has reached the
  // recorder: a call of the test's own through the bridge, which arrives
  // after every call made before it.
  void settle();
  // Returns once the page has rendered two more animation frames, so work
  // it had scheduled for the next frame has run.
  void next_frame();

  // The frame probe's report from the frame that `iframe_selector` finds:
  // its URL, the root element's cursor and its priority, the last context
  // message it saw, its viewport size. Null when no report comes.
  json frame_report(const std::string& iframe_selector);
  // Makes the frame's probe post a press message of the frame protocol to
  // the product page, as the relay does, with (x, y).
  void frame_post_press(const std::string& iframe_selector, const std::string& x,
                        const std::string& y);

  // The recorder.
  const std::vector<Call>& calls() const { return calls_; }
  std::vector<Call> calls_of(const std::string& command) const;
  // Waits until at least `count` calls of `command` have arrived.
  bool wait_for_calls(const std::string& command, std::size_t count,
                      std::chrono::milliseconds timeout = 30s);
  void clear_calls() { calls_.clear(); }
  // Calls of `command` stay unanswered from now on until released.
  void hold(const std::string& command);
  // Answers the oldest held call of `command`; stops holding it when `last`.
  bool release(const std::string& command, bool last = false);
  std::size_t held(const std::string& command) const;
  // Calls of `command` are refused with `message` from now on.
  void refuse(const std::string& command, const std::string& message);

  // Input through the X server.
  // The screen point of a CSS point of the top document at the webview's
  // present page zoom.
  ScreenPoint screen_point(double css_x, double css_y) const;
  void move_to(double css_x, double css_y);
  void press(int button = 1);
  void release_button(int button = 1);
  // Moves there, presses `button`, releases it, and waits until the page
  // has seen the release.
  void click_at(double css_x, double css_y, int button = 1);
  // Presses the primary button at a point, moves by (dx, dy) CSS pixels in
  // two steps with the button held, releases, and waits until the page has
  // seen the release (and so every move before it).
  void drag_by(double css_x, double css_y, double dx, double dy);
  // Presses at a point and keeps the button down until `release_button`;
  // waits until the page has seen the press.
  void press_at(double css_x, double css_y, int button = 1);
  // Presses `keys` (xdotool's names, "ctrl+0") in the focused window and
  // waits until the page has seen the key.
  void key(const std::string& keys);
  // The probe's count of events of `type` seen by the top document.
  int seen(const std::string& type);

  // What the X server shows in a rectangle of the window, in window pixels
  // (row-major, `width` × `height`).
  std::vector<Rgb> window_pixels(int x, int y, int width, int height) const;

  // Resizes the window and waits until the page's viewport has followed.
  bool resize(int width, int height);

  WebKitWebView* view() const { return view_; }
  GtkWindow* window() const { return window_.get(); }
  double zoom_level() const;

 private:
  struct HeldCall {
    std::string command;
    json args;
    std::unique_ptr<WebKitScriptMessageReply, ReplyUnref> reply;
    GObjectPtr<JSCContext> context;
  };

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void answer(HeldCall call);
  void add_script(const std::string& source, WebKitUserContentInjectedFrames frames);

  Options options_;
  GObjectPtr<WebKitUserContentManager> manager_;
  std::unique_ptr<GtkWindow, WidgetDestroy> window_;
  WebKitWebView* view_ = nullptr;  // owned by window_
  int finished_loads_ = 0;
  int barriers_ = 0;
  int frame_reports_ = 0;
  std::vector<Call> calls_;
  std::set<std::string> holding_;
  std::map<std::string, std::string> refusals_;
  std::deque<HeldCall> held_;
};

}  // namespace kestrimo::script_test
