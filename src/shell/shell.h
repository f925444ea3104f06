#pragma once
// The window shell: the narrow interface through which the application
// modules drive the platform. Application, event loop and exit; windows that
// own a main webview and child webviews; document-start scripts, script
// evaluation and webview hooks; the command bridge from page scripts; window
// events, the window's own buttons, backdrop and appearance, and moves and
// resizes handed to the window system; the menu model; main-thread posting,
// timers, a task pool, state, paths and the system URL opener.
//
// One GTK/WebKitGTK implementation lives in shell/gtk; an in-memory one in
// shell/memory serves the tests. Nothing in this header names a toolkit, and
// the shell knows nothing of KESTRIMO's configuration: the application maps
// its fixed configuration onto the options structs below.
//
// Threads.
// - `App`: `post_to_main`, `spawn_task`, `state`, `paths`, `open_url` and
//   `webview`/`window` lookups from any thread; the rest on the main thread.
// - `WindowRef`/`WebviewRef` are handles (shared pointers to thin objects):
//   any thread may hold, copy and drop them, and call their methods. A call
//   from another thread is carried out on the main thread and waits for it;
//   once the event loop has ended such a call fails. Once its window or
//   webview has been closed, a handle stays valid and every method fails with
//   kClosedWindow / kClosedWebview (queries included) instead of dangling.
// - Hooks and handlers given to the shell run on the main thread.
// - `Answer` may be used from any thread, exactly once.
//
// Coordinates. Points are the toolkit's logical pixels; device pixels are
// points times the scale factor. Screen frames are top-down (origin at the
// top-left of the screen, y downwards) and describe the visible window,
// without any invisible client-side-decoration margins.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "shell/state_registry.h"

namespace kestrimo::shell {

inline constexpr std::string_view kClosedWindow = "the window has been closed";
inline constexpr std::string_view kClosedWebview = "the webview has been closed";
inline constexpr std::string_view kLoopEnded = "the application has ended";

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

class Window;
class Webview;
using WindowRef = std::shared_ptr<Window>;
using WebviewRef = std::shared_ptr<Webview>;

// ---------------------------------------------------------------------------
// Subscriptions: dropping one removes the handler it stands for. Main thread.

class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
  Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    if (auto remove = std::exchange(remove_, nullptr)) remove();
  }
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

// ---------------------------------------------------------------------------
// The command bridge.
//
// Page JavaScript in the top-level document of a webview created with
// `bridge = true` calls
//     window.__kestrimoIpc.invoke(command, args)  ->  Promise
// where `args` is one object of named arguments. The promise resolves with a
// JSON value or rejects with a message string. Nothing else reaches native
// code: sub-frames cannot call the bridge's native side directly (a
// same-origin sub-frame reaches only what the web's same-origin rules give it
// through its parent's objects; a cross-origin one nothing), and webviews
// without the bridge have none at all.
//
// The shell decides nothing about trust: it hands every call, with the
// caller's identity, to the application's invoke handler, which checks the
// permissions before any command runs.

// Answers one call, once, from any thread. `resolve` takes the JSON text of
// the value; `reject` the message string. A second answer is ignored. An
// Answer dropped without an answer rejects with kDroppedAnswer, so no promise
// ever hangs. Answers that arrive after their webview has gone are dropped.
inline constexpr std::string_view kDroppedAnswer = "the command ended without an answer";

class Answer {
 public:
  class Channel {
   public:
    virtual ~Channel() = default;
    // Called once, with the JSON text of the value or the message.
    virtual void send(Result<std::string> outcome) = 0;
  };

  Answer() = default;
  explicit Answer(std::shared_ptr<Channel> channel);
  Answer(Answer&&) noexcept = default;
  Answer& operator=(Answer&&) noexcept = default;
  Answer(const Answer&) = default;
  Answer& operator=(const Answer&) = default;

  void resolve(std::string json_value) const;
  void resolve_null() const { resolve("null"); }
  void reject(std::string message) const;
  // Resolves with null on success, rejects with the message otherwise.
  void settle(const Status& status) const;

 private:
  struct Once;
  std::shared_ptr<Once> once_;
};

struct Invocation {
  std::string command;
  // The page's argument object, as the JSON text the page sent: an object's
  // text from the page's client, but a page can write its own requests, so
  // the application reads it strictly.
  std::string arguments_json;
  WebviewRef webview;          // the calling webview
  WindowRef window;            // its window
  std::string page_url;        // the URL of the document that made the call
  Answer answer;
};

// The shell's built-in commands. They travel the same bridge and meet the
// same permission check as the application's; the application then carries
// them out through `Window::start_dragging`/`toggle_maximize` and
// `Webview::set_zoom`.
namespace builtin {
// {} starts a window move from the primary press in progress;
// {"toggleMaximize": true} (a double press on a drag region) maximizes or
// restores the window as a title bar does.
inline constexpr std::string_view kStartDragging = "shell_start_dragging";
// {"label": "main", "value": number}: the page zoom of the main webview,
// 0.5 to 2.0.
inline constexpr std::string_view kSetZoom = "shell_set_zoom";
}  // namespace builtin

// The attribute that makes an element a window-drag region in a webview with
// the bridge; "deep" extends it to all descendants, "false" opts out. The
// region script sends builtin::kStartDragging through the bridge.
inline constexpr std::string_view kDragRegionAttribute = "data-kestrimo-drag-region";

// ---------------------------------------------------------------------------
// Webviews.

enum class ScriptScope { TopFrame, AllFrames };

// A script injected at document start into every page of a webview.
struct DocumentStartScript {
  std::string source;
  ScriptScope scope = ScriptScope::TopFrame;
};

enum class PageLoadEvent { Started, Finished };

// Installed before the webview exists, so nothing that happens in it is
// missed. Each runs on the main thread with the webview it belongs to.
struct WebviewHooks {
  // Whether a navigation of the webview (any frame) to `url` may go ahead.
  // A failed load of a URL it refuses shows no error page either (the
  // toolkit's error page would be shown under that URL). Unset: every
  // navigation goes ahead.
  std::function<bool(Webview&, const std::string& url)> navigation;
  // The page asked for a new window for `url`; the shell always refuses it.
  std::function<void(Webview&, const std::string& url)> new_window;
  std::function<void(Webview&, const std::string& title)> title_changed;
  std::function<void(Webview&, PageLoadEvent, const std::string& url)> page_load;
  // The webview's web process ended (crashed or was killed); the webview
  // stays, shows nothing, and can still be navigated or closed.
  std::function<void(Webview&)> web_process_terminated;
};

struct WebviewOptions {
  std::string label;
  std::string url;  // loaded as soon as the webview exists
  std::vector<DocumentStartScript> scripts;
  WebviewHooks hooks;
  bool bridge = false;       // the command bridge and drag regions (top frame only)
  bool transparent = false;  // the page background lets the window show through
  bool file_drop = true;
  bool focused = true;
  // For pages from anywhere on the web: every permission request (location,
  // camera, microphone, notifications, pointer lock, ...) is denied, and
  // nothing the page fetches is ever saved as a download.
  bool deny_permission_requests = false;
  bool allow_downloads = true;
  // The webview an automation session (WebDriver) drives; only when the
  // application allows automation (AppOptions::automation). One at most.
  bool automation = false;
};

class Webview {
 public:
  virtual ~Webview() = default;
  // Any thread, never fails: the label is fixed at creation.
  virtual const std::string& label() const = 0;
  virtual Result<WindowRef> window() const = 0;
  virtual bool is_closed() const = 0;

  // The URL of the page currently shown (or being loaded).
  virtual Result<std::string> url() const = 0;
  virtual Status navigate(const std::string& url) = 0;
  // Fire and forget: success means the script was handed to the page.
  // Scripts given before the first page has finished loading run, in order,
  // once it has.
  virtual Status evaluate_script(const std::string& script) = 0;
  // The script's completion value as JSON text (undefined as "null"), or the
  // page's exception message. `done` runs on the main thread; it is called
  // with kClosedWebview or kLoopEnded when the webview or the loop goes first.
  virtual void evaluate_script_with_result(const std::string& script,
                                           std::function<void(Result<std::string>)> done) = 0;
  virtual Status focus() = 0;
  virtual Status set_zoom(double factor) = 0;
  virtual Result<double> zoom() const = 0;
  // Main thread. Calls `done` once, on the main thread, when the page has
  // drawn its first frame: the page that the last `navigate` asked for,
  // once it has replaced the old one (or, if that navigation failed, the
  // page still shown), after every script evaluated before this call has
  // run. The main webview of a window never shown yet draws off screen, so
  // its page can be ready before the window is shown. `done` hears
  // kClosedWebview or kLoopEnded if the webview or the loop goes first; it
  // may never be called for a page that never loads, so callers bound the
  // wait themselves.
  virtual void when_painted(std::function<void(Status)> done) = 0;

  // Child webviews only (the main webview fills its window and has no
  // placement of its own). Points, relative to the window's content area.
  virtual Status set_position(Point position) = 0;
  virtual Status set_size(Size size) = 0;
  virtual Result<Rect> bounds() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Result<bool> is_visible() const = 0;
  // Removes the webview; a closed main webview closes nothing else. Closing
  // twice is no error.
  virtual Status close() = 0;
};

// ---------------------------------------------------------------------------
// Windows.

enum class Theme { Light, Dark };

// What the window paints behind a transparent main webview.
enum class WindowBackdrop {
  None,
  // A sidebar material in the window's theme: a light or dark sidebar
  // colour, translucent where the screen is composited, flat while the
  // window is inactive.
  Sidebar,
};

// The window's own buttons (close, minimise, maximise), drawn round above
// all of its content, for a window whose page fills it up to the top edge.
// Each is a push button to assistive technologies, under its name here.
struct WindowButtons {
  bool close = true;
  bool minimize = true;
  bool maximize = true;
  std::string close_name = "Close";
  std::string minimize_name = "Minimize";
  std::string maximize_name = "Maximize";
};

// Where the window's own buttons sit, in window points from the visible
// window's top-left corner: the close button's centre (x, y) and the
// distance between neighbouring centres, as a page would ask for it.
struct ButtonGeometry {
  double x = 0;
  double y = 0;
  double spacing = 0;
  bool operator==(const ButtonGeometry&) const = default;
};

// A notice the window shows across the bottom of its content, above the page
// (and above child webviews), until it is replaced or hidden: a message and
// push buttons, in the application's words. The message is plain text (never
// markup) and may hold line feeds; each action is a labelled button that the
// keyboard reaches (Tab, Enter, Space) and a screen reader reads as a push
// button under its label. The shell decides nothing: a pressed button runs
// `on_action` with its id, on the main thread; the notice stays until the
// application replaces or hides it.
enum class NoticeKind { Info, Error };

struct NoticeAction {
  std::string id;
  std::string label;
};

struct Notice {
  NoticeKind kind = NoticeKind::Info;
  std::string message;
  std::vector<NoticeAction> actions;
  std::function<void(const std::string& action_id)> on_action;
};

struct WindowOptions {
  std::string label;
  std::string title;
  Size size;
  Size min_size;
  std::optional<Size> max_size;
  std::optional<Point> position;  // unset: the window manager places it
  bool visible = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool overlay_title_bar = false;  // the content fills the window under the title bar
  bool title_hidden = false;
  bool transparent = false;
  bool shadow = true;
  Theme theme = Theme::Light;
  bool fullscreen = false;
  bool maximized = false;
  bool focused = true;
  bool focusable = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  WindowBackdrop backdrop = WindowBackdrop::None;
  // Unset: the window has none of its own.
  std::optional<WindowButtons> buttons;
};

struct WindowState {
  bool maximized = false;
  bool minimized = false;
  bool fullscreen = false;
  bool focused = false;
  bool visible = false;
  bool operator==(const WindowState&) const = default;
};

struct WindowEvent {
  enum class Kind {
    Resized,              // the frame's size changed (also during interactive resizes)
    Moved,                // the frame's origin changed
    StateChanged,         // maximized, minimized or full screen changed: see `state`
    WillEnterFullscreen,  // our own code is about to enter full screen
    WillExitFullscreen,   // ... to leave it
    FocusChanged,         // see `state.focused`
    ScaleFactorChanged,
    WillClose,            // the window is about to go; handles fail afterwards
  };
  Kind kind = Kind::Resized;
  WindowState state;  // the state after the event
};

// An edge or corner of a window, for resizes the window system carries out.
enum class WindowEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual bool is_closed() const = 0;
  virtual WebviewRef main_webview() const = 0;
  // Adds a child webview above the main webview at `position` with `size`
  // (points, relative to the content area). Fails when the label is taken
  // anywhere in the application.
  virtual Result<WebviewRef> add_child_webview(WebviewOptions options, Point position,
                                               Size size) = 0;

  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status focus() = 0;
  virtual Status minimize() = 0;
  virtual Status unminimize() = 0;
  virtual Status maximize() = 0;
  virtual Status unmaximize() = 0;
  // Maximizes or restores; fails for a window that cannot be resized.
  virtual Status toggle_maximize() = 0;
  virtual Status set_fullscreen(bool fullscreen) = 0;
  virtual Result<WindowState> state() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<bool> is_resizable() const = 0;
  // Switches the window's backdrop, its own buttons and its menus between
  // light and dark together, in one frame, without a cross-fade.
  virtual Status set_theme(Theme theme) = 0;
  // Places the window's own buttons: the centres snapped to whole device
  // pixels (again whenever the scale factor changes), a centre at least half
  // a button plus 2 points from the top and left, neighbours at least a
  // button plus 4 points apart. They stay there through resizes,
  // maximising and full screen: nothing but this call moves them. Fails for
  // a window without buttons of its own.
  virtual Status set_button_geometry(ButtonGeometry geometry) = 0;
  // Asks to close, as the window manager's close button does: the
  // application's close handling decides what happens.
  virtual Status request_close() = 0;
  // Shows `notice` in place of any notice shown; the keyboard focus goes to
  // its first button. hide_notice takes it away (no error when none is
  // shown).
  virtual Status show_notice(Notice notice) = 0;
  virtual Status hide_notice() = 0;

  virtual Result<PixelSize> inner_size() const = 0;  // device pixels
  virtual Result<double> scale_factor() const = 0;
  virtual Result<Rect> frame() const = 0;             // visible frame, screen points
  virtual Status set_frame(Rect frame) = 0;           // move and resize in one step
  virtual Result<Size> min_size() const = 0;
  virtual Result<std::optional<Size>> max_size() const = 0;

  // Starts a window-manager (compositor) move from the primary-button press
  // in progress, with that press's button and time, on every display
  // server. Fails when no primary button is held.
  virtual Status start_dragging() = 0;
  // Starts a window-manager (compositor) resize by `edge` from the
  // primary-button press in progress; the window system follows the pointer
  // until the button is released. Fails when no primary button is held.
  virtual Status begin_resize_drag(WindowEdge edge) = 0;

  // Events of this window; the subscription ends with the window at the
  // latest. Main thread.
  virtual Subscription subscribe(std::function<void(const WindowEvent&)> handler) = 0;
};

// ---------------------------------------------------------------------------
// Menus.

// Items with a `standard` role act on their own (the shell carries them
// out); items with an id are reported as menu events.
enum class StandardItem {
  None,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  ToggleFullscreen,
  Minimize,
  Maximize,
  About,
};

struct MenuItem {
  enum class Kind { Action, Separator, Submenu };
  Kind kind = Kind::Action;
  std::string id;           // Action: reported in menu events; unique in the menu
  std::string label;        // Action and Submenu
  std::string accelerator;  // Action, e.g. "CmdOrCtrl+Shift+Equal"; may be empty
  StandardItem standard = StandardItem::None;
  bool enabled = true;
  std::vector<MenuItem> children;  // Submenu
};

struct Menu {
  std::vector<MenuItem> items;  // top level: submenus
};

struct MenuEvent {
  std::string id;
};

// The standard menu bar: the application menu (About, Quit), File (Close
// Window), Edit (Undo, Redo, Cut, Copy, Paste, Select All), View (Full
// Screen), Window (Minimize, Maximize) and Help, with their accelerators
// (Quit is CmdOrCtrl+Q). `product_name` titles the application menu.
Menu default_menu(std::string_view product_name);

// ---------------------------------------------------------------------------
// The application.

// Where the application finds its resources and keeps per-user data and logs.
class PathService {
 public:
  virtual ~PathService() = default;
  virtual Result<std::filesystem::path> resource_dir() const = 0;
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  virtual Result<std::filesystem::path> app_log_dir() const = 0;
  virtual Result<std::filesystem::path> app_cache_dir() const = 0;
  virtual Result<std::filesystem::path> home_dir() const = 0;
};

// Keeps the application from ending while it is held: an exit request hides
// every window at once and the loop ends when the last hold taken during the
// exit request is released (dropped). Any thread may drop it.
class ExitHold {
 public:
  virtual ~ExitHold() = default;
};

class App;
using AppHandle = std::shared_ptr<App>;

class App {
 public:
  virtual ~App() = default;

  // Runs `task` on the main thread: at once when called there while the loop
  // runs, queued otherwise. Fails once the event loop has ended (the task is
  // dropped unrun).
  [[nodiscard]] virtual Status post_to_main(std::function<void()> task) = 0;
  // Runs `task` on the shell's worker pool.
  [[nodiscard]] virtual Status spawn_task(std::function<void()> task) = 0;
  // Main thread: runs `tick` on the main thread every `interval` until it
  // returns false or the subscription goes. Fails once the loop has ended.
  [[nodiscard]] virtual Result<Subscription> add_timer(std::chrono::milliseconds interval,
                                                       std::function<bool()> tick) = 0;

  virtual StateRegistry& state() = 0;
  virtual const PathService& paths() const = 0;
  // Opens `url` with the user's default handler, asynchronously; `done`
  // (main thread, may be empty) hears whether the handler could be started.
  virtual void open_url(const std::string& url, std::function<void(Status)> done) = 0;

  // Main thread. Creates the window with its main webview (same label as the
  // webview options give), hidden unless `window.visible`.
  [[nodiscard]] virtual Result<WindowRef> create_window(WindowOptions window,
                                                        WebviewOptions webview) = 0;
  // Any thread. The webview / window with this label, or nullptr.
  virtual WebviewRef webview(std::string_view label) = 0;
  virtual WindowRef window(std::string_view label) = 0;

  // Asks the application to end, as Quit does. Any thread.
  virtual void request_exit() = 0;
  // Main thread, during the exit request only (fails otherwise).
  [[nodiscard]] virtual Result<std::unique_ptr<ExitHold>> hold_exit() = 0;
};

// ---------------------------------------------------------------------------
// What the application hands the shell; each handler runs on the main thread.

struct RunEvent {
  enum class Kind { OpenedUrls, ExitRequested, Exit, Other };
  Kind kind = Kind::Other;
  std::vector<std::string> urls;  // OpenedUrls only
};

struct Handlers {
  // Builds the menu bar while the application is built; its error is fatal.
  std::function<Result<Menu>(const AppHandle&)> menu;
  std::function<void(const AppHandle&, const MenuEvent&)> menu_event;
  // Every bridge call from every webview; answer through the invocation.
  std::function<void(Invocation)> invoke;
  std::function<Status(const AppHandle&)> setup;
  // Every page-load event of every webview, after the webview's own hook.
  std::function<void(Webview&, PageLoadEvent, const std::string& url)> page_load;
  std::function<void(const AppHandle&, const RunEvent&)> run_event;
};

// One page of the application's own, served under kEmbeddedScheme and
// kEmbeddedHost (shell/embedded.h).
struct EmbeddedAsset {
  std::string_view data;
  std::string_view mime_type;  // e.g. "text/html; charset=utf-8"
};

struct AppOptions {
  std::string identifier;    // reverse-domain; names the data, cache and log folders
  std::string product_name;  // the application's display name
  std::string package_name;  // the program name (X window class)
  // The embedded asset at `path` ("/index.html"), or nullopt. Any thread.
  std::function<std::optional<EmbeddedAsset>(std::string_view path)> embedded_asset;
  // Lets an automation client (WebKitWebDriver) start sessions that drive
  // the webview created with WebviewOptions::automation. Such a run is its
  // own instance: it never hands over to, or takes over from, another one.
  bool automation = false;
  // Where the shell's own web-process extension (the command bridge's page
  // side) is; empty: "web-extensions" in the resource folder, where the
  // build and an install put it.
  std::string web_extensions_dir;
};

// A platform backend: builds the application and runs its event loop until
// the application ends.
class Backend {
 public:
  virtual ~Backend() = default;
  // Returns the process exit status. Fatal start-up errors are reported by
  // the caller from the returned error.
  [[nodiscard]] virtual Result<int> run(AppOptions options, Handlers handlers) = 0;
};

}  // namespace kestrimo::shell
