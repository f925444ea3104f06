#pragma once
// The command bridge of one webview (and the drag regions that use it).
//
// Trust: the native handler is a script message handler with reply
// registered for the shell's own script world, "kestrimo-shell". Only the
// shell's scripts run in that world, injected into the top frame only: the
// host script (bridge_host.js), which relays calls, and the drag regions
// (drag_region.js). Page code runs in the page's world, where
// `window.webkit` does not exist, in the top frame and in every sub-frame;
// it reaches the host only through DOM events on the top document, which the
// web's same-origin rule keeps cross-origin frames from touching. The page
// world gets `window.__kestrimoIpc` from the client script
// (bridge_client.js), top frame only.
//
// The bridge decides nothing about trust: each call goes, with the calling
// webview, its window and the committed URL of its document, to the
// application's invoke handler, which checks the permissions. Main thread.

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "glib/glib_raii.h"
#include "glib/main_thread_queue.h"
#include "shell/shell.h"

namespace kestrimo::shell::gtk {

inline constexpr const char* kShellScriptWorld = "kestrimo-shell";
inline constexpr const char* kBridgeHandlerName = "kestrimoIpc";

// One call from the page: the command, its argument object as JSON text and
// the means to answer it.
using BridgeCallHandler =
    std::function<void(std::string command, std::string arguments_json, Answer answer)>;

class Bridge {
 public:
  // Adds the scripts to `manager` and registers the handler. `alive` tells,
  // on the main thread, whether the webview can still take an answer; answers
  // travel through `queue`.
  Bridge(WebKitUserContentManager* manager, std::shared_ptr<glib::MainThreadQueue> queue,
         std::function<bool()> alive, BridgeCallHandler on_call);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self) noexcept;

  glib::GRef<WebKitUserContentManager> manager_;
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::function<bool()> alive_;
  BridgeCallHandler on_call_;
  glib::GRef<JSCValue> null_text_;  // the answer null, as a string of the messages' context
  glib::SignalConnection message_;
};

}  // namespace kestrimo::shell::gtk
