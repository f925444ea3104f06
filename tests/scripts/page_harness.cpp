/*
 * Drives a WebKitGTK view in an undecorated GTK window on a private display. It injects the test
 * probe, the recorder that stands in for the shell's bridge, and the program's scripts at document
 * start, then records every command the page sends through the recorder's reply handler. Each
 * command can be answered at once, held until released, or refused with an error. Input is real X
 * input sent with xdotool to screen points computed from CSS coordinates and the zoom level. Tests
 * stay in step with the page by polling with wait_until: a barrier command for settle, two
 * animation frames for next_frame, and tagged reports for frames.
 */
#include "page_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/gtk/display_session.h"
#include "x11_window.h"
#include "embedded/page_scripts.h"
#include "embedded/script_test_scripts.h"
#include "embedded/shell_scripts.h"

namespace kestrimo::script_test {

namespace {

// Used both as the handler name and, spelled out, in the signal detail
// "script-message-with-reply-received::kestrimoRecorder" below; the two must stay equal or no
// message is recorded.
constexpr const char* kRecorderName = "kestrimoRecorder";
// The test's own command, sent to find out that earlier calls have arrived.
constexpr std::string_view kBarrierCommand = "test_barrier";

// The program evaluates the chrome scripts only in pages at the loopback
// address (and its own embedded pages, which these tests do not load).
bool is_product_url(const char* uri) {
  // A null URI counts as the empty string, so it is never a product page.
  const std::string url = uri != nullptr ? uri : "";
  return url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/");
}

// Takes ownership of `text` and frees it; null gives "".
std::string take_string(gchar* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Any property that is not a string, including a missing one, gives "".
std::string property_string(JSCValue* object, const char* name) {
  const GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return jsc_value_is_string(value.get()) ? take_string(jsc_value_to_string(value.get())) : "";
}

void ensure_gtk() {
  // The static initializer runs once per process, so the display session and GTK start only for
  // the first harness; every later construction reuses the stored result.
  static const bool ready = [] {
    gtk_test::ensure_display_session();
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  if (!ready) {
    std::fprintf(stderr, "GTK could not open the private display\n");
    // _Exit ends the process at once without running destructors, because no test can run without
    // a display.
    std::_Exit(2);
  }
}

}  // namespace

// Runs `command` through the shell and returns all of its standard output. Standard error is not
// captured, the exit status is ignored, and a failed popen gives "".
std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

PageHarness::PageHarness() : PageHarness(Options{}) {}

// Scripts are added before the view is created with this manager, so they apply from the first
// load.
PageHarness::PageHarness(Options options) : options_(options) {
  ensure_gtk();
  manager_.reset(webkit_user_content_manager_new());
  // Registered with reply, so on_message gets a reply object and can answer later, not only at
  // once.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_.get(),
                                                                         kRecorderName, nullptr);
  g_signal_connect(manager_.get(), "script-message-with-reply-received::kestrimoRecorder",
                   G_CALLBACK(on_message), this);

  // In the order the page meets them: the test's probe and the stand-in for
  // the shell's bridge first, then the program's own document-start scripts.
  add_script(std::string(script_test_scripts::probe_js), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  // The recorder goes only into the top frame: frames get the probe and the relay, but no bridge
  // of their own.
  add_script(std::string(script_test_scripts::ipc_recorder_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  // Defined ahead of the marker and the later scripts, so the value is already on window when they
  // run.
  if (options_.zoom_hide_ms) {
    add_script("window.__kestrimoTestZoomHideMs = " + std::to_string(*options_.zoom_hide_ms) + ";",
               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  }
  add_script(std::string(page_scripts::marker_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
  // Injected into all frames, the top document included; only the relay's own guard keeps a top
  // document from relaying.
  add_script(std::string(page_scripts::frame_relay_js), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
  // The shell adds its drag regions after the bridge's client, whose invoke
  // they keep: here the recorder's.
  add_script(std::string(shell_scripts::drag_region_js), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);

  // KESTRIMO_TEST_CONSOLE=1 shows the page's console while debugging a test.
  const GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // Any value of the variable turns the console on, even an empty one.
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings.get(), std::getenv("KESTRIMO_TEST_CONSOLE") != nullptr);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager_.get(),
                                       "settings", settings.get(), nullptr));
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  // The window has no decoration, so the view starts at the window's corner and window points map
  // straight onto the page.
  window_.reset(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  gtk_window_set_decorated(window(), FALSE);
  gtk_window_set_default_size(window(), options_.width, options_.height);
  gtk_window_move(window(), 100, 100);
  gtk_container_add(GTK_CONTAINER(window()), GTK_WIDGET(view_));
  gtk_widget_show_all(GTK_WIDGET(window()));
  gtk_window_present(window());
  // Waits until the X server reports the window as mapped, because xdotool input sent before that
  // would be lost.
  const std::string xid = std::to_string(x_window_id(window()));
  EXPECT_TRUE(wait_until([&] {
    return command_output("xwininfo -id " + xid).find("IsViewable") != std::string::npos;
  })) << "the test window was never mapped";
  // Activation and focus on the view make xdotool keys reach the page.
  command_output("xdotool windowactivate --sync " + xid + " 2>/dev/null");
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

// Handlers are disconnected first, so messages or load events that arrive while the members are
// torn down never reach a destroyed harness.
PageHarness::~PageHarness() {
  // Nothing that arrives while WebKit tears down may reach this object.
  g_signal_handlers_disconnect_by_data(manager_.get(), this);
  g_signal_handlers_disconnect_by_data(view_, this);
}

// Scripts run at document start in the order they were added, which is why the constructor's order
// matters.
void PageHarness::add_script(const std::string& source, WebKitUserContentInjectedFrames frames) {
  const std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
      webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                             nullptr, nullptr),
      webkit_user_script_unref);
  webkit_user_content_manager_add_script(manager_.get(), script.get());
}

void PageHarness::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto& harness = *static_cast<PageHarness*>(self);
  if (event != WEBKIT_LOAD_FINISHED) return;
  // Every finished load is counted, product page or not, because load() waits on this counter.
  ++harness.finished_loads_;
  if (!harness.options_.product_scripts || !is_product_url(webkit_web_view_get_uri(view))) return;
  // In the program's order, fire and forget.
  for (std::string_view script :
       {page_scripts::marker_statement_js, page_scripts::chrome_js, page_scripts::bridge_js}) {
    harness.run(std::string(script));
  }
  if (harness.options_.refresh_after_load) {
    harness.refresh(harness.options_.can_resize, harness.options_.fullscreen);
  }
}

bool PageHarness::load(const std::string& url) {
  // The counter is read before the load starts, so a load that finishes quickly is still seen as
  // new.
  const int before = finished_loads_;
  webkit_web_view_load_uri(view_, url.c_str());
  if (!wait_until([&] { return finished_loads_ > before; })) {
    ADD_FAILURE() << "never finished loading " << url;
    return false;
  }
  // Pages that are not product pages, or harnesses without product scripts, are ready once they
  // finish loading.
  if (!options_.product_scripts || !is_product_url(url.c_str())) return true;
  if (!wait_for("typeof window.__kestrimoChrome === 'object'")) return false;
  // The chrome script's first sync runs at the first animation frame.
  next_frame();
  return true;
}

bool PageHarness::reload() {
  const std::string url = webkit_web_view_get_uri(view_);
  return load(url);
}

json PageHarness::evaluate(const std::string& expression) {
  struct Outcome {
    bool done = false;
    bool failed = false;
    std::string text;
  } outcome;
  // The expression is wrapped in an arrow function so it can be any expression. An undefined
  // result stringifies to undefined and becomes the text 'null'; for example "1 + 1" comes back as
  // the text "2" and parses to 2.
  const std::string script = "JSON.stringify((() => (" + expression + "))()) ?? 'null'";
  webkit_web_view_evaluate_javascript(
      view_, script.c_str(), -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto& outcome = *static_cast<Outcome*>(data);
        GError* error = nullptr;
        const GObjectPtr<JSCValue> value(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error));
        if (!value) {
          outcome.failed = true;
          outcome.text = error->message;
          g_error_free(error);
        } else {
          outcome.text = take_string(jsc_value_to_string(value.get()));
        }
        outcome.done = true;
      },
      &outcome);
  // `outcome` lives on this stack frame while the callback still points at it.
  if (!wait_until([&] { return outcome.done; })) {
    // The callback still holds `outcome`: keep turning until it has run.
    wait_until([&] { return outcome.done; }, 24h);
    ADD_FAILURE() << "evaluation timed out: " << expression;
    return nullptr;
  }
  if (outcome.failed) {
    ADD_FAILURE() << "evaluating " << expression << ": " << outcome.text;
    return nullptr;
  }
  // Invalid JSON text gives a discarded json value rather than an exception.
  return json::parse(outcome.text, nullptr, false);
}

// Does not wait and gets no result; errors thrown by the script are not reported.
void PageHarness::run(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

bool PageHarness::wait_for(const std::string& expression, std::chrono::milliseconds timeout) {
  // Only a JSON true counts; a truthy number or string does not.
  const bool reached = wait_until([&] { return evaluate(expression) == true; }, timeout);
  if (!reached) ADD_FAILURE() << "never became true: " << expression;
  return reached;
}

void PageHarness::refresh(bool can_resize, bool fullscreen) {
  // The optional call makes this do nothing on pages where the chrome script never ran.
  run(std::string("window.__kestrimoChrome?.refresh(") + (can_resize ? "true" : "false") + ", " +
      (fullscreen ? "true" : "false") + ");");
}

void PageHarness::evaluate_chrome_script_again() { run(std::string(page_scripts::chrome_js)); }

// The barrier goes through the same bridge as the page's other commands, and on_message counts it
// without recording it. Once the counter rises, every call the page sent before it is in calls_.
void PageHarness::settle() {
  const int before = barriers_;
  run("window.__kestrimoIpc.invoke('" + std::string(kBarrierCommand) + "', {});");
  EXPECT_TRUE(wait_until([&] { return barriers_ > before; })) << "the page never settled";
}

void PageHarness::next_frame() {
  // The outer callback runs before the next paint; the inner one runs only at the frame after it.
  // So the work the page scheduled for the coming frame has been done by then.
  run("window.__frameTick = false; requestAnimationFrame(() => requestAnimationFrame(() => { "
      "window.__frameTick = true; }));");
  wait_for("window.__frameTick === true");
}

json PageHarness::frame_report(const std::string& iframe_selector) {
  // A fresh tag for each request keeps an earlier report for the same frame from being taken for
  // this one.
  const int tag = ++frame_reports_;
  run("document.querySelector('" + iframe_selector +
      "').contentWindow.postMessage({ probeCommand: 'report', tag: " + std::to_string(tag) +
      " }, '*');");
  const std::string find =
      "window.__probe.frameReports.find((report) => report.tag === " + std::to_string(tag) + ")";
  if (!wait_for(find + " !== undefined")) return nullptr;
  return evaluate(find);
}

void PageHarness::frame_post_press(const std::string& iframe_selector, const std::string& x,
                                   const std::string& y) {
  // `x` and `y` are put into the script as source text, so "NaN" arrives as a number and "'150'"
  // as a string.
  run("document.querySelector('" + iframe_selector +
      "').contentWindow.postMessage({ probeCommand: 'post-press', x: " + x + ", y: " + y +
      " }, '*');");
}

// Keeps the order in which the calls arrived.
std::vector<Call> PageHarness::calls_of(const std::string& command) const {
  std::vector<Call> matching;
  for (const auto& call : calls_) {
    if (call.command == command) matching.push_back(call);
  }
  return matching;
}

bool PageHarness::wait_for_calls(const std::string& command, std::size_t count,
                                 std::chrono::milliseconds timeout) {
  const bool arrived = wait_until([&] { return calls_of(command).size() >= count; }, timeout);
  if (!arrived) {
    ADD_FAILURE() << "expected " << count << " calls of " << command << ", got "
                  << calls_of(command).size();
  }
  return arrived;
}

// From now on, calls of `command` are recorded and held unanswered until release().
void PageHarness::hold(const std::string& command) { holding_.insert(command); }

// Answers the oldest held call of `command`. With `last` set, later calls are no longer held, even
// when nothing is waiting and false is returned.
bool PageHarness::release(const std::string& command, bool last) {
  if (last) holding_.erase(command);
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->command != command) continue;
    HeldCall call = std::move(*it);
    held_.erase(it);
    answer(std::move(call));
    return true;
  }
  return false;
}

std::size_t PageHarness::held(const std::string& command) const {
  std::size_t count = 0;
  for (const auto& call : held_) count += call.command == command ? 1 : 0;
  return count;
}

// A refusal is checked before holding, so a refused command is recorded and errored but never
// held; the latest message for a command replaces the earlier one.
void PageHarness::refuse(const std::string& command, const std::string& message) {
  refusals_[command] = message;
}

gboolean PageHarness::on_message(WebKitUserContentManager*, JSCValue* message,
                                 WebKitScriptMessageReply* reply, gpointer self) {
  auto& harness = *static_cast<PageHarness*>(self);
  // The reply and the message's context are referenced, so the call can still be answered after
  // this handler returns; args that are not valid JSON text become a discarded value.
  HeldCall call{
      .command = property_string(message, "command"),
      .args = json::parse(property_string(message, "args"), nullptr, false),
      .reply = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>(
          webkit_script_message_reply_ref(reply)),
      .context = GObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))))};
  // The barrier is answered but not recorded, so settle() never appears among the calls.
  if (call.command == kBarrierCommand) {
    ++harness.barriers_;
    harness.answer(std::move(call));
    return TRUE;
  }
  harness.calls_.push_back({call.command, call.args});
  if (auto refusal = harness.refusals_.find(call.command); refusal != harness.refusals_.end()) {
    webkit_script_message_reply_return_error_message(call.reply.get(), refusal->second.c_str());
  } else if (harness.holding_.contains(call.command)) {
    harness.held_.push_back(std::move(call));
  } else {
    harness.answer(std::move(call));
  }
  return TRUE;
}

// Answers with null, as the program's commands do on success; a zoom
// request is carried out on the webview first, as the shell's is.
void PageHarness::answer(HeldCall call) {
  // Only a numeric "value" changes the zoom; any other shell_set_zoom call is just answered.
  if (call.command == "shell_set_zoom" && call.args.contains("value") &&
      call.args["value"].is_number()) {
    webkit_web_view_set_zoom_level(view_, call.args["value"].get<double>());
  }
  // The null is made in the context the message came from, which the reply is answered in.
  const GObjectPtr<JSCValue> null(jsc_value_new_null(call.context.get()));
  webkit_script_message_reply_return_value(call.reply.get(), null.get());
}

bool PageHarness::resize(int width, int height) {
  gtk_window_resize(window(), width, height);
  const double zoom = zoom_level();
  // innerWidth is in CSS pixels: at zoom 2, a window 1000 points wide has innerWidth 500, and 500
  // × 2 is within 1 of 1000.
  return wait_for("Math.abs(window.innerWidth * " + std::to_string(zoom) + " - " +
                  std::to_string(width) + ") < 1 && Math.abs(window.innerHeight * " +
                  std::to_string(zoom) + " - " + std::to_string(height) + ") < 1");
}

double PageHarness::zoom_level() const { return webkit_web_view_get_zoom_level(view_); }

// Adds the view's position on the root window and its allocation, then scales CSS pixels by the
// zoom and rounds down: at zoom 2, CSS (3.5, 10) becomes 7 and 20 points past the view's origin.
ScreenPoint PageHarness::screen_point(double css_x, double css_y) const {
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_)), &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &allocation);
  const double zoom = zoom_level();
  return {origin_x + allocation.x + static_cast<int>(std::floor(css_x * zoom)),
          origin_y + allocation.y + static_cast<int>(std::floor(css_y * zoom))};
}

void PageHarness::move_to(double css_x, double css_y) {
  const ScreenPoint point = screen_point(css_x, css_y);
  command_output("xdotool mousemove " + std::to_string(point.x) + " " +
                 std::to_string(point.y));
}

// Presses and releases act at wherever the pointer already is.
void PageHarness::press(int button) { command_output("xdotool mousedown " + std::to_string(button)); }

void PageHarness::release_button(int button) {
  command_output("xdotool mouseup " + std::to_string(button));
}

int PageHarness::seen(const std::string& type) {
  // Counts trusted events in the top document and in its frames, so only real input counts; an
  // evaluation that fails gives -1.
  const json count = evaluate(
      "window.__probe.seen.concat(window.__probe.frameEvents).filter((e) => e.type === '" + type +
      "' && e.trusted).length");
  return count.is_number() ? count.get<int>() : -1;
}

void PageHarness::press_at(double css_x, double css_y, int button) {
  const int before = seen("mousedown");
  move_to(css_x, css_y);
  press(button);
  // The count taken before the move lets this tell a new press from earlier ones.
  EXPECT_TRUE(wait_until([&] { return seen("mousedown") > before; }))
      << "the page never saw the press at " << css_x << "," << css_y;
}

void PageHarness::click_at(double css_x, double css_y, int button) {
  const int before = seen("mouseup");
  move_to(css_x, css_y);
  press(button);
  release_button(button);
  EXPECT_TRUE(wait_until([&] { return seen("mouseup") > before; }))
      << "the page never saw the release at " << css_x << "," << css_y;
}

// The pointer moves halfway first and then to the end, so the page sees movement while the button
// is down before the release.
void PageHarness::drag_by(double css_x, double css_y, double dx, double dy) {
  const int before = seen("mouseup");
  press_at(css_x, css_y);
  move_to(css_x + dx / 2, css_y + dy / 2);
  move_to(css_x + dx, css_y + dy);
  release_button();
  EXPECT_TRUE(wait_until([&] { return seen("mouseup") > before; }))
      << "the page never saw the release of the drag from " << css_x << "," << css_y;
}

void PageHarness::key(const std::string& keys) {
  // Modifier keydowns are left out, so a chord such as ctrl+plus counts once the non-modifier key
  // arrives.
  const std::string count_keys =
      "window.__probe.seen.filter((e) => e.type === 'keydown' && e.trusted && "
      "!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)).length";
  const json before = evaluate(count_keys);
  command_output("xdotool key " + keys);
  EXPECT_TRUE(wait_until([&] { return evaluate(count_keys) != before; }))
      << "the page never saw " << keys;
}

std::vector<Rgb> PageHarness::window_pixels(int x, int y, int width, int height) const {
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_)), &origin_x, &origin_y);
  std::vector<Rgb> pixels;
  // x and y are window points from the view's origin, not CSS pixels, and are read from the screen
  // as shown.
  const GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_get_from_window(
      gdk_get_default_root_window(), origin_x + x, origin_y + y, width, height));
  // A failed capture gives an empty vector.
  if (!pixbuf) return pixels;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const int channels = gdk_pixbuf_get_n_channels(pixbuf.get());
  const guchar* data = gdk_pixbuf_read_pixels(pixbuf.get());
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const guchar* pixel = data + row * stride + column * channels;
      // Only the first three channels are kept, so any alpha is dropped; pixels go row by row.
      pixels.push_back({pixel[0], pixel[1], pixel[2]});
    }
  }
  return pixels;
}

}  // namespace kestrimo::script_test
