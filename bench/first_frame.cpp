// Times what the user sees while KESTRIMO starts, from the X server's
// pixels: when its window is mapped, and when the window first shows the page
// it settles on.
//
//   first_frame watch <launch epoch ms> <pid> [watch ms] [grids file]
//   first_frame replay <grids file>
//   first_frame frames <grids file>
//
// `watch` waits (up to 60 s) for a top-level window of process <pid> to be
// mapped (a child of the root, or inside the frame a window manager mapped),
// then grabs the window's pixels every few milliseconds for <watch ms>
// (default 4000), each grab reduced to a grid of 128×80 points (the middles
// of as many equal cells). The last grab is the settled page; every
// grab is compared with it (see `Verdict`). `replay` runs the same
// comparison over grids a `watch` wrote, so a verdict can be checked against
// the frames it came from; `frames` lists them too.
//
// Output, one `key value…` line each (times in ms after the launch):
//   mapped <ms> <width>x<height> <window id>
//   grabs <count> <mean ms between grabs>
//   first <kind> <colour> <match %> <foreground match %> <ms>   the first grab
//   drawn <ms>          the first grab that is not one colour
//   page <ms>           the first grab that shows the settled page
//   before <looks>      what the grabs before it showed, in order, each look
//                       once: a uniform grab's colour, or `other`; `-` if none
//   settled <dominant colour> <its share %> <foreground points>
// A kind is `uniform` (one colour over ≥ 95 % of the points, e.g. the
// window's material or a white web view, or black where nothing is drawn
// yet), `page` or `other` (drawn, but not yet the settled page). The match
// is the share of all points equal to the settled page's, the foreground
// match that of its foreground points (see `Settled`). Exits 1 when no
// window was mapped in time or no grab showed the page, 2 on misuse.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kColumns = 128;
constexpr int kRows = 80;
constexpr int kPoints = kColumns * kRows;
// A point matches when no channel differs by more than this (text edges
// blended a step differently are the same picture).
constexpr int kTolerance = 8;
// One colour over this share of the points: nothing but a fill on screen.
constexpr double kUniformShare = 0.95;
// Colours covering at least this share of the settled page are its
// backgrounds (the sidebar material, the work area's surface, …). Its
// foreground is the points that stand out from every background by more than
// kContrast in a channel: text, icons, marks; not the light borders and
// fills, and not the blended edges of glyphs, whose colour follows the shade
// of the background beneath.
constexpr double kBackgroundShare = 0.10;
constexpr int kContrast = 24;
// A grab shows the page when it matches the settled page at this share of
// its foreground points.
constexpr double kPageMatch = 0.97;
// Fewer foreground points than this share of the grid and a page cannot be
// told from the backgrounds it is drawn on.
constexpr double kLeastForeground = 0.01;

long long epoch_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

using Grid = std::vector<std::uint32_t>;  // kPoints 0xRRGGBB values, row by row

struct Grab {
  long long at_ms = 0;  // after the launch
  Grid grid;
};

// The largest difference of the two colours in one channel.
int distance(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    largest = std::max(largest, d < 0 ? -d : d);
  }
  return largest;
}

bool same(std::uint32_t a, std::uint32_t b) { return distance(a, b) <= kTolerance; }

std::string hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", colour & 0xFFFFFFu);
  return text;
}

// The most common colour of a grid and the share of the points it covers.
std::pair<std::uint32_t, double> dominant(const Grid& grid) {
  std::map<std::uint32_t, int> counts;
  for (const auto colour : grid) ++counts[colour];
  const auto top = std::max_element(counts.begin(), counts.end(),
                                    [](const auto& a, const auto& b) { return a.second < b.second; });
  return {top->first, static_cast<double>(top->second) / static_cast<double>(grid.size())};
}

// The settled page and which of its points are foreground.
struct Settled {
  Grid grid;
  std::vector<bool> foreground;
  int foreground_points = 0;

  explicit Settled(Grid g) : grid(std::move(g)), foreground(grid.size(), true) {
    std::map<std::uint32_t, int> counts;
    for (const auto colour : grid) ++counts[colour];
    std::vector<std::uint32_t> backgrounds;
    for (const auto& [colour, count] : counts)
      if (static_cast<double>(count) >= kBackgroundShare * static_cast<double>(grid.size()))
        backgrounds.push_back(colour);
    for (std::size_t i = 0; i < grid.size(); ++i) {
      foreground[i] = std::all_of(backgrounds.begin(), backgrounds.end(),
                                  [&](std::uint32_t background) { return distance(grid[i], background) > kContrast; });
      foreground_points += foreground[i] ? 1 : 0;
    }
  }
};

struct Verdict {
  std::string kind;  // uniform, page, other
  std::uint32_t colour = 0;  // the dominant colour of the grab
  double match = 0;          // share of all points equal to the settled page
  double foreground_match = 0;
};

// A uniform grab is one colour however well it matches. Otherwise it shows
// the page when it matches the settled page at kPageMatch of the foreground
// points. Only the foreground counts: a fill, the material alone, a white
// view or another page's text on white miss it, while the page with its
// backgrounds in another shade is still the page (the sidebar material is
// lighter while the window is inactive, and the window manager may focus it
// some frames after the map). The share of all points that match is
// reported beside it.
Verdict judge(const Grid& grid, const Settled& settled) {
  Verdict verdict;
  const auto [colour, share] = dominant(grid);
  verdict.colour = colour;
  int equal = 0, foreground_equal = 0;
  for (std::size_t i = 0; i < grid.size(); ++i) {
    if (!same(grid[i], settled.grid[i])) continue;
    ++equal;
    foreground_equal += settled.foreground[i] ? 1 : 0;
  }
  verdict.match = static_cast<double>(equal) / static_cast<double>(grid.size());
  verdict.foreground_match = settled.foreground_points == 0
                                 ? 1.0
                                 : static_cast<double>(foreground_equal) / settled.foreground_points;
  if (share >= kUniformShare)
    verdict.kind = "uniform";
  else if (settled.foreground_points >= kLeastForeground * static_cast<double>(grid.size()) &&
           verdict.foreground_match >= kPageMatch)
    verdict.kind = "page";
  else
    verdict.kind = "other";
  return verdict;
}

// With `frames`, one line for every grab that differs from the one before:
//   frame <ms> <kind> <colour> <match %> <foreground match %>
int report(const std::vector<Grab>& grabs, bool frames = false) {
  if (grabs.empty()) {
    std::printf("grabs 0 0\n");
    return 1;
  }
  const Settled settled(grabs.back().grid);
  const double span = static_cast<double>(grabs.back().at_ms - grabs.front().at_ms);
  std::printf("grabs %zu %.1f\n", grabs.size(), grabs.size() > 1 ? span / static_cast<double>(grabs.size() - 1) : 0.0);
  const Verdict first = judge(grabs.front().grid, settled);
  std::printf("first %s %s %.1f %.1f %lld\n", first.kind.c_str(), hex(first.colour).c_str(), 100 * first.match,
              100 * first.foreground_match, grabs.front().at_ms);
  std::optional<long long> drawn, page;
  const Grid* previous = nullptr;
  for (const auto& grab : grabs) {
    const Verdict verdict = judge(grab.grid, settled);
    if (frames && (previous == nullptr || *previous != grab.grid))
      std::printf("frame %lld %s %s %.1f %.1f\n", grab.at_ms, verdict.kind.c_str(), hex(verdict.colour).c_str(),
                  100 * verdict.match, 100 * verdict.foreground_match);
    previous = &grab.grid;
    if (!drawn && verdict.kind != "uniform") drawn = grab.at_ms;
    if (!page && verdict.kind == "page") page = grab.at_ms;
  }
  if (drawn) std::printf("drawn %lld\n", *drawn);
  if (page) {
    std::printf("page %lld\n", *page);
    // What the window showed from the map to the page, each look once.
    std::string before;
    for (const auto& grab : grabs) {
      if (grab.at_ms >= *page) break;
      const Verdict verdict = judge(grab.grid, settled);
      const std::string look = verdict.kind == "uniform" ? hex(verdict.colour) : verdict.kind;
      if (before.empty() || before.substr(before.rfind(',') + 1) != look) before += (before.empty() ? "" : ",") + look;
    }
    std::printf("before %s\n", before.empty() ? "-" : before.c_str());
  }
  const auto [colour, share] = dominant(settled.grid);
  std::printf("settled %s %.1f %d\n", hex(colour).c_str(), 100 * share, settled.foreground_points);
  return page ? 0 : 1;
}

// Grids written one grab a line: `<ms>` then the points row by row, runs of
// one colour as `<hex>*<count>`, or `<ms> =` for a grab equal to the one
// before.
void write_grids(const std::string& path, const std::vector<Grab>& grabs) {
  std::ofstream out(path);
  const Grid* previous = nullptr;
  for (const auto& grab : grabs) {
    out << grab.at_ms;
    if (previous != nullptr && *previous == grab.grid) {
      out << " =\n";
      continue;
    }
    for (std::size_t i = 0; i < grab.grid.size();) {
      std::size_t end = i + 1;
      while (end < grab.grid.size() && grab.grid[end] == grab.grid[i]) ++end;
      out << ' ' << hex(grab.grid[i]).substr(1);
      if (end - i > 1) out << '*' << end - i;
      i = end;
    }
    out << '\n';
    previous = &grab.grid;
  }
}

std::optional<std::vector<Grab>> read_grids(const std::string& path) try {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::vector<Grab> grabs;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Grab grab;
    if (!(fields >> grab.at_ms)) return std::nullopt;
    std::string run;
    while (fields >> run) {
      if (run == "=") {
        if (grabs.empty()) return std::nullopt;
        grab.grid = grabs.back().grid;
        continue;
      }
      const auto star = run.find('*');
      const std::size_t count = star == std::string::npos ? 1 : std::stoul(run.substr(star + 1));
      grab.grid.insert(grab.grid.end(), count, static_cast<std::uint32_t>(std::stoul(run.substr(0, star), nullptr, 16)));
    }
    if (grab.grid.size() != kPoints) return std::nullopt;
    grabs.push_back(std::move(grab));
  }
  return grabs;
} catch (const std::logic_error&) {  // a number that is none
  return std::nullopt;
}

bool x_failed = false;
int note_x_error(Display*, XErrorEvent*) {
  x_failed = true;
  return 0;
}

std::optional<long> cardinal(Display* display, Window window, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) != Success)
    return std::nullopt;
  std::optional<long> value;
  if (data != nullptr && format == 32 && count == 1) value = *reinterpret_cast<long*>(data);
  if (data != nullptr) XFree(data);
  return value;
}

// A mapped top-level window of the process, not a popup.
bool is_program_window(Display* display, Window window, long pid) {
  XWindowAttributes attributes;
  x_failed = false;
  if (!XGetWindowAttributes(display, window, &attributes) || x_failed) return false;
  if (attributes.map_state != IsViewable || attributes.override_redirect) return false;
  const auto owner = cardinal(display, window, XInternAtom(display, "_NET_WM_PID", False));
  return owner && *owner == pid;
}

// The program's window in a child of the root: that child itself or, under
// a window manager, a window of the frame it put the program's window in.
Window find_program_window(Display* display, Window top, long pid, int depth = 0) {
  if (is_program_window(display, top, pid)) return top;
  if (depth == 2) return None;
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  x_failed = false;
  if (!XQueryTree(display, top, &root, &parent, &children, &count) || x_failed) return None;
  Window found = None;
  for (unsigned int i = 0; i < count && found == None; ++i)
    found = find_program_window(display, children[i], pid, depth + 1);
  if (children != nullptr) XFree(children);
  return found;
}

// Reads windows' pixels into grids, through shared memory when it can. The
// segment, as large as the screen, is attached up front, so the first grab
// after the map costs no more than the others.
class Grabber {
 public:
  explicit Grabber(Display* display) : display_(display) {
    int major, minor;
    Bool pixmaps;
    if (XShmQueryVersion(display, &major, &minor, &pixmaps)) attach();
  }
  ~Grabber() {
    if (image_ != nullptr) forget_image();
    if (attached_) {
      XShmDetach(display_, &info_);
      XSync(display_, False);
      shmdt(info_.shmaddr);
    }
  }
  Grabber(const Grabber&) = delete;
  Grabber& operator=(const Grabber&) = delete;

  std::optional<Grid> grab(Window window) {
    XWindowAttributes attributes;
    x_failed = false;
    if (!XGetWindowAttributes(display_, window, &attributes) || x_failed || attributes.map_state != IsViewable)
      return std::nullopt;
    const int width = attributes.width, height = attributes.height;
    XImage* image = shared_image(attributes);
    XImage* own = nullptr;
    if (image != nullptr) {
      if (!XShmGetImage(display_, window, image, 0, 0, AllPlanes)) return std::nullopt;
      XSync(display_, False);
      if (x_failed) return std::nullopt;
    } else {
      own = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
      XSync(display_, False);
      if (own == nullptr || x_failed) return std::nullopt;
      image = own;
    }
    Grid grid(kPoints);
    for (int row = 0; row < kRows; ++row)
      for (int column = 0; column < kColumns; ++column) {
        const int x = (2 * column + 1) * width / (2 * kColumns), y = (2 * row + 1) * height / (2 * kRows);
        grid[row * kColumns + column] = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
      }
    if (own != nullptr) XDestroyImage(own);
    return grid;
  }

 private:
  void attach() {
    const int screen = DefaultScreen(display_);
    const std::size_t bytes = static_cast<std::size_t>(DisplayWidth(display_, screen)) *
                              DisplayHeight(display_, screen) * 4;
    info_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    x_failed = false;
    XShmAttach(display_, &info_);
    XSync(display_, False);
    shmctl(info_.shmid, IPC_RMID, nullptr);  // gone once both sides detach
    if (x_failed) {
      shmdt(info_.shmaddr);
      return;
    }
    attached_ = true;
    capacity_ = bytes;
  }
  // An image of the window's size in the segment, or none when it does not fit.
  XImage* shared_image(const XWindowAttributes& attributes) {
    if (!attached_) return nullptr;
    if (image_ != nullptr && image_->width == attributes.width && image_->height == attributes.height)
      return image_;
    if (image_ != nullptr) forget_image();
    image_ = XShmCreateImage(display_, attributes.visual, attributes.depth, ZPixmap, nullptr, &info_,
                             attributes.width, attributes.height);
    if (image_ == nullptr) return nullptr;
    if (static_cast<std::size_t>(image_->bytes_per_line) * image_->height > capacity_) {
      forget_image();
      return nullptr;
    }
    image_->data = info_.shmaddr;
    return image_;
  }
  void forget_image() {
    image_->data = nullptr;  // the segment's, not the image's
    XDestroyImage(image_);
    image_ = nullptr;
  }

  Display* display_;
  XShmSegmentInfo info_{};
  bool attached_ = false;
  std::size_t capacity_ = 0;
  XImage* image_ = nullptr;
};

int watch(Display* display, long long launched, long pid, long long watch_ms, const char* grids_path) {
  const Window root = DefaultRootWindow(display);
  // Selected before the windows already there are looked at, so a map
  // between the two is seen either way.
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  Grabber grabber(display);
  Window window = None;
  long long mapped = 0;
  {
    Window tree_root, parent, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &tree_root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && window == None; ++i) window = find_program_window(display, children[i], pid);
      if (children != nullptr) XFree(children);
    }
    if (window != None) mapped = epoch_ms() - launched;
  }
  const long long give_up = epoch_ms() + 60000;
  while (window == None && epoch_ms() < give_up) {
    while (XPending(display) > 0 && window == None) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify) continue;
      window = find_program_window(display, event.xmap.window, pid);
      if (window != None) mapped = epoch_ms() - launched;
    }
    if (window == None) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (window == None) {
    std::fprintf(stderr, "first_frame: no window of process %ld was mapped within 60 s\n", pid);
    return 1;
  }
  XSelectInput(display, root, NoEventMask);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) attributes.width = attributes.height = 0;
  std::printf("mapped %lld %dx%d 0x%lx\n", mapped, attributes.width, attributes.height, window);
  std::fflush(stdout);

  std::vector<Grab> grabs;
  const long long until = epoch_ms() + watch_ms;
  while (epoch_ms() < until) {
    const long long at = epoch_ms() - launched;
    auto grid = grabber.grab(window);
    if (!grid) {
      std::fprintf(stderr, "first_frame: the window could not be read any more\n");
      break;
    }
    grabs.push_back({at, std::move(*grid)});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (grids_path != nullptr) write_grids(grids_path, grabs);
  return report(grabs);
}

int watch(long long launched, long pid, long long watch_ms, const char* grids_path) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  XSetErrorHandler(note_x_error);
  const int status = watch(display, launched, pid, watch_ms, grids_path);
  XCloseDisplay(display);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "watch" && argc >= 4 && argc <= 6)
    return watch(std::atoll(argv[2]), std::atol(argv[3]), argc > 4 ? std::atoll(argv[4]) : 4000,
                 argc > 5 ? argv[5] : nullptr);
  if ((mode == "replay" || mode == "frames") && argc == 3) {
    const auto grabs = read_grids(argv[2]);
    if (!grabs) {
      std::fprintf(stderr, "first_frame: %s is not a grids file\n", argv[2]);
      return 2;
    }
    return report(*grabs, mode == "frames");
  }
  std::fprintf(stderr,
               "usage: %s watch <launch epoch ms> <pid> [watch ms] [grids file]\n"
               "       %s replay|frames <grids file>\n",
               argv[0], argv[0]);
  return 2;
}
