#include "shell/gtk/bridge.h"

#include <string>
#include <string_view>
#include <utility>

#include "embedded/shell_scripts.h"
#include "shell/gtk/web_context.h"
#include "shell/gtk/web_process/bridge_protocol.h"

namespace kestrimo::shell::gtk {

namespace {

struct UserScriptUnref {
  void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

void add_top_frame_script(WebKitUserContentManager* manager, std::string_view source) {
  const std::string text(source);
  UserScriptPtr script(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

struct Request {
  std::string command;
  std::string arguments_json;
};

// "<command>\n<JSON text of the argument object>", as the page's client wrote
// it. A page that calls the native function itself (it is its own top frame)
// can send anything: what is not an object's text is refused now, and the
// application reads the text strictly, as it reads every call.
Result<Request> read_request(WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return fail("malformed bridge message");
  }
  const std::string_view request(g_variant_get_string(parameters, nullptr));
  const auto line_break = request.find('\n');
  if (line_break == std::string_view::npos) return fail("malformed bridge message");
  const std::string_view arguments = request.substr(line_break + 1);
  if (!arguments.starts_with('{')) return fail("malformed bridge message");
  return Request{std::string(request.substr(0, line_break)), std::string(arguments)};
}

// A GVariant string must be valid UTF-8; messages can quote what a page sent.
GVariant* variant_text(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return g_variant_new_string(text.c_str());
  }
  const glib::GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return g_variant_new_string(valid.get());
}

// One reference on a call's message, until it is answered. Released on the
// main thread; one that goes on another thread (only once the loop has
// ended, when nothing answers any more) is left to the process's end rather
// than handed to WebKit from the wrong thread.
class PendingMessage {
 public:
  explicit PendingMessage(WebKitUserMessage* message)
      : message_(static_cast<WebKitUserMessage*>(g_object_ref(message))) {}
  PendingMessage(const PendingMessage&) = delete;
  PendingMessage& operator=(const PendingMessage&) = delete;
  ~PendingMessage() {
    if (glib::MainThreadQueue::on_main_thread()) g_object_unref(message_);
  }

  // The value's JSON text goes back as it is (the client parses it): WebKit
  // would copy a value object by object and lose the order of its keys.
  void send(const Result<std::string>& outcome) {
    const bool value = outcome.has_value();
    webkit_user_message_send_reply(
        message_, webkit_user_message_new(value ? bridge_protocol::kAnswerValue : bridge_protocol::kAnswerError,
                                          variant_text(value ? *outcome : outcome.error())));
  }

 private:
  WebKitUserMessage* message_;
};

// "kestrimo: bridge: <call> resolved <JSON text>" or "… rejected <message>",
// one line a call (line breaks in a message written as "\n").
void trace(const std::string& call, const Result<std::string>& outcome) {
  std::string text = outcome ? *outcome : outcome.error();
  for (auto at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
  g_printerr("kestrimo: bridge: %s %s %s\n", call.c_str(), outcome ? "resolved" : "rejected", text.c_str());
}

// Answers travel to the main thread; one for a webview that has gone is
// dropped.
class ReplyChannel final : public Answer::Channel {
 public:
  // `traced_call` names the call in the trace; empty: no trace.
  ReplyChannel(std::shared_ptr<glib::MainThreadQueue> queue, std::function<bool()> alive,
               std::shared_ptr<PendingMessage> pending, std::string traced_call)
      : queue_(std::move(queue)),
        alive_(std::move(alive)),
        pending_(std::move(pending)),
        traced_call_(std::move(traced_call)) {}

  void send(Result<std::string> outcome) override {
    auto pending = std::exchange(pending_, nullptr);
    if (!pending) return;
    if (!traced_call_.empty()) trace(traced_call_, outcome);
    // A synchronous command answers on the main thread, inside the message
    // handler: no task to build for what would run in place anyway.
    if (glib::MainThreadQueue::on_main_thread() && !queue_->closed()) {
      if (alive_()) pending->send(outcome);
      return;
    }
    (void)queue_->post([pending = std::move(pending), alive = alive_, outcome = std::move(outcome)] {
      if (alive()) pending->send(outcome);
    });
  }

 private:
  std::shared_ptr<glib::MainThreadQueue> queue_;
  std::function<bool()> alive_;
  std::shared_ptr<PendingMessage> pending_;
  std::string traced_call_;
};

}  // namespace

BridgePages::BridgePages(WebKitWebContext* context, const std::filesystem::path& extensions_dir)
    : context_(context) {
  // Both before the first web process starts, which is when WebKit reads them.
  webkit_web_context_set_web_extensions_directory(context, extensions_dir.c_str());
  if (!std::filesystem::exists(extensions_dir / bridge_protocol::kExtensionFile)) {
    g_warning("the command bridge's web extension is missing (%s): pages get no command bridge",
              (extensions_dir / bridge_protocol::kExtensionFile).c_str());
  }
  initialize_ = glib::connect_signal(context, "initialize-web-extensions", on_initialize, this);
}

GVariant* BridgePages::ids() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("at"));
  for (std::uint64_t id : pages_) g_variant_builder_add(&builder, "t", static_cast<guint64>(id));
  return g_variant_builder_end(&builder);
}

void BridgePages::on_initialize(WebKitWebContext* context, gpointer self) noexcept {
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 static_cast<BridgePages*>(self)->ids());
}

void BridgePages::add(std::uint64_t page_id) {
  if (!pages_.insert(page_id).second) return;
  // A web process that is already running (one a related view shares) hears
  // of it before the page's first document: the message goes ahead of the
  // load on the same connection.
  webkit_web_context_send_message_to_all_extensions(context_,
                                                    webkit_user_message_new(bridge_protocol::kPages, ids()));
}

void BridgePages::remove(std::uint64_t page_id) {
  if (pages_.erase(page_id) == 0) return;
  webkit_web_context_send_message_to_all_extensions(context_,
                                                    webkit_user_message_new(bridge_protocol::kPages, ids()));
}

Bridge::Bridge(WebKitWebView* view, BridgePages& pages, std::shared_ptr<glib::MainThreadQueue> queue,
               std::function<bool()> alive, BridgeCallHandler on_call)
    : pages_(pages),
      page_id_(webkit_web_view_get_page_id(view)),
      queue_(std::move(queue)),
      alive_(std::move(alive)),
      on_call_(std::move(on_call)) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // The client first: the drag regions keep its invoke.
  add_top_frame_script(manager, shell_scripts::bridge_client_js);
  add_top_frame_script(manager, shell_scripts::drag_region_js);
  message_ = glib::connect_signal(view, "user-message-received", on_message, this);
  // WebKit may give the view a new page (a new web process, after a crash):
  // the bridge goes with the view.
  page_id_changed_ = glib::connect_signal(view, "notify::page-id", on_page_id, this);
  pages_.add(page_id_);
}

Bridge::~Bridge() {
  message_.disconnect();
  page_id_changed_.disconnect();
  pages_.remove(page_id_);
}

void Bridge::on_page_id(WebKitWebView* view, GParamSpec*, gpointer self) noexcept {
  auto& bridge = *static_cast<Bridge*>(self);
  const std::uint64_t now = webkit_web_view_get_page_id(view);
  if (now == bridge.page_id_) return;
  bridge.pages_.remove(std::exchange(bridge.page_id_, now));
  bridge.pages_.add(now);
}

gboolean Bridge::on_message(WebKitWebView*, WebKitUserMessage* message, gpointer self) noexcept {
  if (g_strcmp0(webkit_user_message_get_name(message), bridge_protocol::kCall) != 0) return FALSE;
  auto& bridge = *static_cast<Bridge*>(self);
  static const bool tracing = environment_flag(kTraceBridgeVariable);
  auto request = read_request(message);
  std::string traced_call;  // "<command> <arguments JSON>"
  if (tracing) traced_call = request ? request->command + " " + request->arguments_json : "(malformed)";
  Answer answer(std::make_shared<ReplyChannel>(bridge.queue_, bridge.alive_,
                                               std::make_shared<PendingMessage>(message),
                                               std::move(traced_call)));
  if (!request) {
    answer.reject(request.error());
  } else {
    bridge.on_call_(std::move(request->command), std::move(request->arguments_json), std::move(answer));
  }
  return TRUE;  // answered now or later, through the Answer
}

}  // namespace kestrimo::shell::gtk
