// One edge drag on a running KESTRIMO window, timed from outside: the
// pointer presses a few pixels inside the window's right edge, moves right
// one pixel per step at a fixed pace, rests until the window has stopped
// changing size, and lets go. tools/measure-edge-drag starts the program and
// the display server and runs this once per drag.
//
//   edge_drag_bench x11 WINDOW X Y STEPS STEP_MS page|wm LOG
//   edge_drag_bench wayland TO_FD FROM_FD X Y WIDTH HEIGHT STEPS STEP_MS page|wm LOG
//
// (X, Y) is the press on the screen; on Wayland WIDTH × HEIGHT is the
// window's size before the drag. `page` presses the primary button there,
// so the page's chrome script asks the program for the resize
// (desktop_begin_resize, which the program hands to the window system);
// `wm` holds Alt and presses the secondary button, the window manager's or
// compositor's own resize binding (openbox's default A-Right drag, sway's
// floating_modifier). LOG is the program's output: the bridge trace
// (KESTRIMO_TRACE_BRIDGE=1) and, on Wayland, its protocol log
// (WAYLAND_DEBUG=client).
//
// On X11 the pointer goes through XTest and the sizes are the window's
// ConfigureNotify events, which this process sees as the program does. On
// Wayland the pointer is the e2e_wl_input helper's virtual pointer (TO_FD and
// FROM_FD are its command and answer pipes, each command answered once the
// compositor has handled it) and the sizes are the xdg_toplevel.configure
// events in the program's protocol log; the last size is the window's when
// the program gives its window that size (xdg_surface.set_window_geometry,
// sent with the first frame drawn at it).
//
// Prints one line: mode, the sizes seen between the first and the last
// pointer step, the time between those steps, the settle time (from the last
// step to the last size change), the start and final width, and whether the
// final width is the start width plus STEPS.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the window must keep its size after the last step to count as
// settled, and how long a drag may take to settle at most.
constexpr auto kQuiet = 600ms;
constexpr auto kSettleLimit = 8s;

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "edge_drag_bench: %s\n", why.c_str());
  std::exit(1);
}

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Waits until `when`, answering nothing: the pace of the pointer steps.
void sleep_until(Clock::time_point when) { std::this_thread::sleep_until(when); }

struct Size {
  Clock::time_point at;
  int width = 0;
  int height = 0;
};

struct Result {
  std::vector<Size> sizes;  // every size change, in order
  Clock::time_point first_step, last_step;
  int start_width = 0;
};

void print(const char* mode, const Result& r, int steps) {
  int during = 0;
  for (const Size& s : r.sizes) {
    if (s.at >= r.first_step && s.at <= r.last_step) ++during;
  }
  const double drag_ms = ms_between(r.first_step, r.last_step);
  const int final_width = r.sizes.empty() ? r.start_width : r.sizes.back().width;
  const double settle_ms = r.sizes.empty() ? 0 : ms_between(r.last_step, r.sizes.back().at);
  std::printf("mode=%s sizes=%d drag_ms=%.1f sizes_per_s=%.1f settle_ms=%.1f total_sizes=%zu start=%d final=%d reached=%s\n",
              mode, during, drag_ms, during * 1000.0 / drag_ms, settle_ms, r.sizes.size(), r.start_width,
              final_width, final_width == r.start_width + steps ? "yes" : "no");
  std::fflush(stdout);
}

// The program's log, read as it grows.
class LogTail {
 public:
  explicit LogTail(const char* path) : path_(path) {
    std::ifstream in(path_, std::ios::binary | std::ios::ate);
    if (!in) die(std::string("cannot read ") + path_);
    offset_ = static_cast<std::streamoff>(in.tellg());
  }
  // The complete lines added since the last call.
  std::vector<std::string> read() {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset_);
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) break;  // a line still being written: read it next time
      offset_ += static_cast<std::streamoff>(line.size() + 1);
      lines.push_back(std::move(line));
    }
    return lines;
  }

 private:
  const char* path_;
  std::streamoff offset_ = 0;
};

bool begin_resize_traced(const std::string& line) {
  return line.starts_with("kestrimo: bridge: desktop_begin_resize ");
}

// Waits until the program has answered desktop_begin_resize.
void await_page_resize(LogTail& log) {
  const auto deadline = Clock::now() + 20s;
  while (Clock::now() < deadline) {
    for (const std::string& line : log.read()) {
      if (begin_resize_traced(line)) return;
    }
    std::this_thread::sleep_for(1ms);
  }
  die("the press started no resize (no desktop_begin_resize in the bridge trace)");
}

// ---------------------------------------------------------------- X11

Result drag_x11(Window window, int x, int y, int steps, std::chrono::microseconds step, bool page,
                const char* log_path) {
  Display* input = XOpenDisplay(nullptr);
  Display* watch = XOpenDisplay(nullptr);
  if (!input || !watch) die("cannot open the X display");
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(input, &event_base, &error_base, &major, &minor)) die("no XTest");
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(watch, window, &attributes)) die("no such window");
  XSelectInput(watch, window, StructureNotifyMask);
  XSync(watch, False);

  Result r;
  r.start_width = attributes.width;
  int width = attributes.width, height = attributes.height;
  auto drain = [&] {
    while (XPending(watch)) {
      XEvent event;
      XNextEvent(watch, &event);
      if (event.type != ConfigureNotify) continue;
      const auto at = Clock::now();
      if (event.xconfigure.width == width && event.xconfigure.height == height) continue;
      width = event.xconfigure.width;
      height = event.xconfigure.height;
      r.sizes.push_back({at, width, height});
    }
  };
  // Watches until `until`, taking each event as it comes.
  auto watch_until = [&](Clock::time_point until) {
    for (;;) {
      drain();
      const auto now = Clock::now();
      if (now >= until) return;
      pollfd fd{ConnectionNumber(watch), POLLIN, 0};
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      poll(&fd, 1, static_cast<int>(wait));
    }
  };

  LogTail log(log_path);
  const KeyCode alt = XKeysymToKeycode(input, XStringToKeysym("Alt_L"));
  const unsigned button = page ? 1 : 3;
  XTestFakeMotionEvent(input, -1, x, y, CurrentTime);
  if (!page) XTestFakeKeyEvent(input, alt, True, CurrentTime);
  XTestFakeButtonEvent(input, button, True, CurrentTime);
  XSync(input, False);
  if (page) await_page_resize(log);

  r.first_step = Clock::now();
  auto next = r.first_step;
  for (int i = 1; i <= steps; ++i) {
    XTestFakeMotionEvent(input, -1, x + i, y, CurrentTime);
    XSync(input, False);
    if (i == steps) break;
    next += step;
    watch_until(next);
  }
  r.last_step = Clock::now();

  const auto limit = r.last_step + kSettleLimit;
  for (;;) {
    const auto since = r.sizes.empty() ? r.last_step : std::max(r.last_step, r.sizes.back().at);
    if (Clock::now() >= limit) break;
    if (Clock::now() >= since + kQuiet) break;
    watch_until(std::min(since + kQuiet, limit));
  }
  XTestFakeButtonEvent(input, button, False, CurrentTime);
  if (!page) XTestFakeKeyEvent(input, alt, False, CurrentTime);
  XSync(input, False);
  XCloseDisplay(input);
  XCloseDisplay(watch);
  return r;
}

// ---------------------------------------------------------------- Wayland

// The protocol log stamps each line with the wall clock in microseconds,
// truncated to 32 bits, printed as milliseconds: "[3856120.734] ...".
uint32_t wall_stamp_us() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u);
}

// Sends one command to the input helper and waits for its answer.
class WlInput {
 public:
  WlInput(int to, int from) : to_(to), from_(from) {}
  void send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) die("cannot write to e2e_wl_input");
    std::string answer;
    char c;
    for (;;) {
      const ssize_t n = ::read(from_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) die("e2e_wl_input ended");
      if (c == '\n') break;
      answer += c;
    }
    if (answer != "ok") die("e2e_wl_input: \"" + command + "\": " + answer);
  }

 private:
  int to_, from_;
};

// What the protocol log says about the window's sizes, read as it grows.
class WaylandSizes {
 public:
  // `origin` pairs a steady-clock time with the wall stamp taken with it.
  WaylandSizes(const char* path, Clock::time_point origin, uint32_t origin_stamp)
      : log_(path), origin_(origin), origin_stamp_(origin_stamp) {}

  void read() {
    static const std::regex stamped(R"(^\[ *(\d+)\.(\d+)\] +(-> )?(\w+)@\d+\.(\w+)\(([^)]*)\))");
    for (const std::string& line : log_.read()) {
      if (begin_resize_traced(line)) ++begin_resizes;
      std::smatch m;
      if (!std::regex_search(line, m, stamped)) continue;
      const uint32_t stamp = static_cast<uint32_t>(std::stoul(m[1]) * 1000u + std::stoul(m[2]));
      const auto at = origin_ + std::chrono::microseconds(static_cast<int32_t>(stamp - origin_stamp_));
      const bool sent = m[3].matched;
      const std::string interface = m[4], message = m[5], args = m[6];
      if (sent && interface == "xdg_toplevel" && (message == "resize" || message == "move")) {
        grab_asked = true;
        grab_taken = false;
      } else if (!sent && interface == "wl_pointer" && message == "leave" && grab_asked) {
        grab_taken = true;
      } else if (!sent && interface == "xdg_toplevel" && message == "configure") {
        int w = 0, h = 0;
        if (std::sscanf(args.c_str(), "%d, %d", &w, &h) == 2 && w > 0 && h > 0) pending_ = Size{at, w, h};
      } else if (!sent && interface == "xdg_surface" && message == "configure") {
        // The toplevel's size is part of the configure this serial closes.
        if (pending_) take(std::stoul(args), *pending_);
        pending_.reset();
      } else if (sent && interface == "xdg_surface" && message == "ack_configure") {
        acknowledge(std::stoul(args));
      } else if (sent && interface == "xdg_surface" && message == "set_window_geometry") {
        int gx = 0, gy = 0, w = 0, h = 0;
        if (std::sscanf(args.c_str(), "%d, %d, %d, %d", &gx, &gy, &w, &h) == 4) shown.push_back({at, w, h});
      }
    }
  }

  // The sizes the program received, each when it received it; a size
  // counts once, at its first configure.
  std::vector<Size> received;
  // The sizes the program gave its window (xdg_surface.set_window_geometry,
  // sent with the first frame drawn at a new size).
  std::vector<Size> shown;
  bool grab_asked = false, grab_taken = false;
  int begin_resizes = 0;

  bool all_acknowledged() const { return unacknowledged_.empty(); }
  void set_start(int width, int height) { width_ = width, height_ = height; }

 private:
  void acknowledge(unsigned long serial) {
    // A client may skip configures that a newer one replaces: an
    // acknowledgement covers every serial up to its own.
    std::vector<std::pair<unsigned long, Size>> rest;
    for (auto& [s, size] : unacknowledged_) {
      if (s > serial) rest.push_back({s, size});
    }
    unacknowledged_ = std::move(rest);
  }
  void take(unsigned long serial, const Size& size) {
    if (size.width == width_ && size.height == height_) return;
    width_ = size.width;
    height_ = size.height;
    received.push_back(size);
    unacknowledged_.push_back({serial, size});
  }

  LogTail log_;
  Clock::time_point origin_;
  uint32_t origin_stamp_;
  std::optional<Size> pending_;
  std::vector<std::pair<unsigned long, Size>> unacknowledged_;
  int width_ = 0, height_ = 0;
};

Result drag_wayland(int to, int from, int x, int y, int start_width, int start_height, int steps,
                    std::chrono::microseconds step, bool page, const char* log_path) {
  WlInput input(to, from);
  const auto origin = Clock::now();
  WaylandSizes log(log_path, origin, wall_stamp_us());
  log.set_start(start_width, start_height);
  const char* button = page ? "left" : "right";

  input.send("move " + std::to_string(x) + " " + std::to_string(y));
  if (!page) input.send("keydown alt");
  input.send(std::string("down ") + button);
  if (page) {
    // The compositor starts the resize from where the pointer is when it
    // takes the grab, which it does after the page's request has gone
    // through the program: the pointer waits for it.
    const auto deadline = Clock::now() + 20s;
    for (;;) {
      log.read();
      if (log.begin_resizes > 0 && log.grab_taken) break;
      if (Clock::now() > deadline) die("the compositor took no resize");
      std::this_thread::sleep_for(1ms);
    }
  }

  Result r;
  r.start_width = start_width;
  r.first_step = Clock::now();
  auto next = r.first_step;
  for (int i = 1; i <= steps; ++i) {
    input.send("move " + std::to_string(x + i) + " " + std::to_string(y));
    if (i == steps) break;
    next += step;
    sleep_until(next);
  }
  r.last_step = Clock::now();

  const auto limit = r.last_step + kSettleLimit;
  for (;;) {
    std::this_thread::sleep_for(2ms);
    log.read();
    const auto now = Clock::now();
    if (now >= limit) break;
    const auto since = log.received.empty() ? r.last_step : std::max(r.last_step, log.received.back().at);
    const bool drawn = log.received.empty() || (!log.shown.empty() && log.shown.back().width == log.received.back().width &&
                                                 log.shown.back().height == log.received.back().height);
    if (log.all_acknowledged() && drawn && now >= since + kQuiet) break;
  }
  input.send(std::string("up ") + button);
  if (!page) input.send("keyup alt");

  // The sizes the program received; the last one is the window's once the
  // program has drawn a frame at that size.
  r.sizes = log.received;
  if (!r.sizes.empty()) {
    const Size& last = r.sizes.back();
    for (const Size& shown : log.shown) {
      if (shown.at >= last.at && shown.width == last.width && shown.height == last.height) {
        r.sizes.back().at = shown.at;
        break;
      }
    }
  }
  return r;
}

int to_int(const char* text, const char* what) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (!*text || *end) die(std::string("bad ") + what + ": " + text);
  return static_cast<int>(value);
}

bool page_mode(const char* text) {
  if (std::string_view(text) == "page") return true;
  if (std::string_view(text) == "wm") return false;
  die(std::string("the mode is page or wm, not ") + text);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view display = argc > 1 ? argv[1] : "";
  if (display == "x11" && argc == 9) {
    const Window window = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    const int steps = to_int(argv[5], "steps");
    const bool page = page_mode(argv[7]);
    const Result r = drag_x11(window, to_int(argv[3], "x"), to_int(argv[4], "y"), steps,
                              std::chrono::microseconds(to_int(argv[6], "step") * 1000), page, argv[8]);
    print(argv[7], r, steps);
    return 0;
  }
  if (display == "wayland" && argc == 12) {
    const int steps = to_int(argv[8], "steps");
    const bool page = page_mode(argv[10]);
    const Result r = drag_wayland(to_int(argv[2], "fd"), to_int(argv[3], "fd"), to_int(argv[4], "x"),
                                  to_int(argv[5], "y"), to_int(argv[6], "width"), to_int(argv[7], "height"), steps,
                                  std::chrono::microseconds(to_int(argv[9], "step") * 1000), page, argv[11]);
    print(argv[10], r, steps);
    return 0;
  }
  std::fprintf(stderr,
               "usage: %s x11 WINDOW X Y STEPS STEP_MS page|wm LOG\n"
               "       %s wayland TO_FD FROM_FD X Y WIDTH HEIGHT STEPS STEP_MS page|wm LOG\n",
               argv[0], argv[0]);
  return 2;
}
