#include "shell/gtk/bridge.h"

#include <string>
#include <string_view>
#include <utility>

#include "embedded/shell_scripts.h"

namespace kestrimo::shell::gtk {

namespace {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  const std::string text(source);
  UserScriptPtr script(world == nullptr
                           ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                    nullptr, nullptr)
                           : webkit_user_script_new_for_world(
                                 text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

struct Request {
  std::string command;
  std::string arguments_json;
};

// "<command>\n<JSON text of the argument object>", as the page's request
// held it. The host script passes requests on unread, so a request the page
// made up itself arrives here as it was written: anything but an object's
// text is refused now, and the application reads the text strictly, as it
// reads every call (a second full parse here would only slow every call).
Result<Request> read_request(JSCValue* message) {
  if (!jsc_value_is_string(message)) return fail("malformed bridge message");
  const glib::GCharPtr text(jsc_value_to_string(message));
  const std::string_view request(text.get());
  const auto line_break = request.find('\n');
  if (line_break == std::string_view::npos) return fail("malformed bridge message");
  const std::string_view arguments = request.substr(line_break + 1);
  if (!arguments.starts_with('{')) return fail("malformed bridge message");
  return Request{std::string(request.substr(0, line_break)), std::string(arguments)};
}

// One reference on a pending reply and on the text "null" made in the
// JavaScript context of its message (the context other answers are made in).
// Released on the main thread; one that goes on another thread (only once
// the loop has ended, when nothing answers any more) is left to the
// process's end rather than handed to WebKit from the wrong thread.
class ScriptReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCValue* null_text)
      : reply_(webkit_script_message_reply_ref(reply)),
        null_text_(static_cast<JSCValue*>(g_object_ref(null_text))) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply() {
    if (!glib::MainThreadQueue::on_main_thread()) return;
    webkit_script_message_reply_unref(reply_);
    g_object_unref(null_text_);
  }

  void send(const Result<std::string>& outcome) {
    if (!outcome) {
      webkit_script_message_reply_return_error_message(reply_, outcome.error().c_str());
      return;
    }
    // The JSON text itself goes back (the client parses it): WebKit would
    // copy a value object by object and lose the order of its keys.
    if (*outcome == "null") {
      webkit_script_message_reply_return_value(reply_, null_text_);
      return;
    }
    auto text = glib::GRef<JSCValue>::adopt(
        jsc_value_new_string(jsc_value_get_context(null_text_), outcome->c_str()));
    webkit_script_message_reply_return_value(reply_, text.get());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCValue* null_text_;
};

// Answers travel to the main thread; one for a webview that has gone is
// dropped.
class ReplyChannel final : public Answer::Channel {
 public:
  ReplyChannel(std::shared_ptr<glib::MainThreadQueue> queue, std::function<bool()> alive,
               std::shared_ptr<ScriptReply> reply)
      : queue_(std::move(queue)), alive_(std::move(alive)), reply_(std::move(reply)) {}

  void send(Result<std::string> outcome) override {
    auto reply = std::exchange(reply_, nullptr);
    if (!reply) return;
    // A synchronous command answers on the main thread, inside the message
    // handler: no task to build for what would run in place anyway.
    if (glib::MainThreadQueue::on_main_thread() && !queue_->closed()) {
      if (alive_()) reply->send(outcome);
      return;
    }
    (void)queue_->post([reply = std::move(reply), alive = alive_, outcome = std::move(outcome)] {
      if (alive()) reply->send(outcome);
    });
  }

 private:
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::function<bool()> alive_;
  std::shared_ptr<ScriptReply> reply_;
};

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager, std::shared_ptr<glib::MainThreadQueue> queue,
               std::function<bool()> alive, BridgeCallHandler on_call)
    : manager_(glib::GRef<WebKitUserContentManager>::retain(manager)),
      queue_(std::move(queue)),
      alive_(std::move(alive)),
      on_call_(std::move(on_call)) {
  // The host first: the drag regions send through it.
  add_script(manager, shell_scripts::bridge_host_js, kShellScriptWorld);
  add_script(manager, shell_scripts::drag_region_js, kShellScriptWorld);
  add_script(manager, shell_scripts::bridge_client_js, nullptr);
  // Connected before registering, as WebKit advises, so no message is lost.
  message_ = glib::connect_signal(
      manager, ("script-message-with-reply-received::" + std::string(kBridgeHandlerName)).c_str(),
      on_message, this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandlerName,
                                                                         kShellScriptWorld);
}

Bridge::~Bridge() {
  message_.disconnect();
  webkit_user_content_manager_unregister_script_message_handler_in_world(
      manager_.get(), kBridgeHandlerName, kShellScriptWorld);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                            gpointer self) noexcept {
  auto& bridge = *static_cast<Bridge*>(self);
  // Most commands answer null. Its text is made once, in the context WebKit
  // hands messages over in (the same one each time): making a JavaScript
  // value costs about as much as the rest of a synchronous call's work.
  JSCContext* context = jsc_value_get_context(message);
  if (!bridge.null_text_ || jsc_value_get_context(bridge.null_text_.get()) != context) {
    bridge.null_text_ = glib::GRef<JSCValue>::adopt(jsc_value_new_string(context, "null"));
  }
  Answer answer(std::make_shared<ReplyChannel>(bridge.queue_, bridge.alive_,
                                               std::make_shared<ScriptReply>(reply, bridge.null_text_.get())));
  auto request = read_request(message);
  if (!request) {
    answer.reject(request.error());
  } else {
    bridge.on_call_(std::move(request->command), std::move(request->arguments_json), std::move(answer));
  }
  return TRUE;  // answered now or later, through the Answer
}

}  // namespace kestrimo::shell::gtk
