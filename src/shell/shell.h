#pragma once
// The window shell: the narrow interface through which the application
// modules drive the platform (application and event loop, the window and its
// webviews, scripts, navigation, page-load events, main-thread posting, a task
// pool, state, paths, the system URL opener and opened-URL events).
//
// One GTK/WebKitGTK implementation lives in shell/gtk; an in-memory one in
// shell/memory serves the tests. Nothing in this header names a toolkit.
//
// Threads: `App` may be used from any thread for `post_to_main`,
// `spawn_task`, `state`, `paths` and `open_url`. Everything that touches a
// window or webview (`webview`, `create_window` and every Window/Webview
// method) runs on the main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "core/result.h"
#include "shell/state_registry.h"

namespace kestrimo::shell {

class Window;

enum class ScriptScope { TopFrame, AllFrames };

// A script injected at document start into every page of a webview.
struct DocumentStartScript {
  std::string source;
  ScriptScope scope = ScriptScope::TopFrame;
};

class Webview {
 public:
  virtual ~Webview() = default;
  virtual const std::string& label() const = 0;
  virtual Window& window() = 0;
  // The URL of the page currently shown.
  virtual Result<std::string> url() const = 0;
  virtual Status navigate(const std::string& url) = 0;
  // Fire and forget: success means the script was handed to the page.
  virtual Status evaluate_script(const std::string& script) = 0;
  virtual Status focus() = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual Status show() = 0;
  virtual Status unminimize() = 0;
  virtual Status focus() = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<bool> is_resizable() const = 0;
  // Puts the sidebar material behind the window's content, where the
  // transparent page lets it show through.
  virtual Status add_sidebar_material() = 0;
};

// Where KESTRIMO finds its resources and keeps per-user data and logs.
class PathService {
 public:
  virtual ~PathService() = default;
  virtual Result<std::filesystem::path> resource_dir() const = 0;
  virtual Result<std::filesystem::path> app_data_dir() const = 0;
  virtual Result<std::filesystem::path> app_log_dir() const = 0;
  virtual Result<std::filesystem::path> home_dir() const = 0;
};

// The running application. Shared ownership is the "cloneable handle": a
// copy of the shared_ptr may outlive the event loop, after which posting
// fails instead of running.
class App {
 public:
  virtual ~App() = default;

  // Runs `task` on the main thread: at once when called there, queued
  // otherwise. Fails once the event loop has ended (the task is dropped).
  [[nodiscard]] virtual Status post_to_main(std::function<void()> task) = 0;
  // Runs `task` on the shell's worker pool.
  [[nodiscard]] virtual Status spawn_task(std::function<void()> task) = 0;

  virtual StateRegistry& state() = 0;
  virtual const PathService& paths() const = 0;
  // Opens `url` with the user's default handler.
  [[nodiscard]] virtual Status open_url(const std::string& url) = 0;

  // Main thread only. Creates the window and its webview (same label) from
  // `definition`, hidden, with the scripts attached in order.
  [[nodiscard]] virtual Result<Window*> create_window(
      const config::WindowDefinition& definition,
      std::vector<DocumentStartScript> scripts) = 0;
  // Main thread only. The webview with this label, or nullptr.
  virtual Webview* webview(std::string_view label) = 0;
};

using AppHandle = std::shared_ptr<App>;

enum class PageLoadEvent { Started, Finished };

struct RunEvent {
  enum class Kind { OpenedUrls, ExitRequested, Exit, Other };
  Kind kind = Kind::Other;
  std::vector<std::string> urls;  // OpenedUrls only
};

// What the application hands the shell; each runs on the main thread.
struct Handlers {
  std::function<Status(const AppHandle&)> setup;
  std::function<void(Webview&, PageLoadEvent, const std::string& url)> page_load;
  std::function<void(const AppHandle&, const RunEvent&)> run_event;
};

// A platform backend: builds the application from the fixed configuration
// and runs its event loop until the application ends.
class Backend {
 public:
  virtual ~Backend() = default;
  // Returns the process exit status. Fatal start-up errors are reported by
  // the caller from the returned error.
  [[nodiscard]] virtual Result<int> run(const config::AppConfig& config,
                                        Handlers handlers) = 0;
};

}  // namespace kestrimo::shell
