#pragma once
// The command bridge of one webview (and the drag regions that use it).
//
// Trust: the page side of the bridge is one native function that the
// shell's web-process extension (web_process/bridge_extension.cpp) puts into
// the page world of the top frame of bridged pages only, and that the client
// script (bridge_client.js, top frame only, at document start before any page
// script) takes and deletes, leaving the frozen `window.__kestrimoIpc`.
// Sub-frames, of any origin, get nothing native: `window.webkit` and the
// function do not exist there. A same-origin frame reaches its parent's
// `__kestrimoIpc` as the web allows and then calls as its parent; a
// cross-origin one cannot. Webviews without the bridge get neither the
// function nor the scripts. Calls arrive as user messages on the web view,
// so the caller's webview is known for certain.
//
// The bridge decides nothing about trust: each call goes, with the calling
// webview, its window and the committed URL of its document, to the
// application's invoke handler, which checks the permissions. Main thread.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "glib/glib_raii.h"
#include "glib/main_thread_queue.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

// The pages that have the bridge, as the web processes must know them: in
// each new web process's initialization data, and in a message to the
// running ones whenever the set changes. Also points the web context at the
// extension. Main thread.
class BridgePages {
 public:
  // `extensions_dir` holds the extension; `context` is the application's one
  // web context, before its first web process starts.
  BridgePages(WebKitWebContext* context, const std::filesystem::path& extensions_dir);
  BridgePages(const BridgePages&) = delete;
  BridgePages& operator=(const BridgePages&) = delete;

  void add(std::uint64_t page_id);
  void remove(std::uint64_t page_id);

 private:
  static void on_initialize(WebKitWebContext* context, gpointer self) noexcept;
  GVariant* ids() const;  // floating "at"

  WebKitWebContext* context_;  // owns this object's owner
  std::set<std::uint64_t> pages_;
  glib::SignalConnection initialize_;
};

// One call from the page: the command, its argument object as JSON text and
// the means to answer it.
using BridgeCallHandler =
    std::function<void(std::string command, std::string arguments_json, Answer answer)>;

class Bridge {
 public:
  // Adds the scripts to `view`'s content manager (after the scripts it
  // already has), names its page in `pages` and listens for its calls. `alive`
  // tells, on the main thread, whether the webview can still take an
  // answer; answers travel through `queue`.
  Bridge(WebKitWebView* view, BridgePages& pages, std::shared_ptr<glib::MainThreadQueue> queue,
         std::function<bool()> alive, BridgeCallHandler on_call);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

 private:
  static gboolean on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) noexcept;
  static void on_page_id(WebKitWebView* view, GParamSpec*, gpointer self) noexcept;

  BridgePages& pages_;
  std::uint64_t page_id_;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::function<bool()> alive_;
  BridgeCallHandler on_call_;
  glib::SignalConnection message_;
  glib::SignalConnection page_id_changed_;
};

}  // namespace kestrimo::shell::gtk
