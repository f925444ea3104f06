// The command bridge's web-process side, loaded by WebKit into every web
// process of the application's web context.
//
// It gives one native function, `__kestrimoBridgePost(request, resolve,
// reject)`, to the page world of the top frame of the pages that have the
// bridge, and to nothing else: not to sub-frames, not to other pages. The
// UI process names those pages by their ids, in the initialization data of
// each web process and, for pages made later, in a message to every web
// process. The bridge's client script, injected at document start into the
// same top frames, takes the function and removes it from the window before
// any page script runs.
//
// A call sends "<command>\n<JSON text of the arguments>" to the page's web
// view as a user message; the view's answer resolves with the value's JSON
// text or rejects with the message.
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <memory>
#include <set>

#include "shell/gtk/web_process/bridge_protocol.h"

namespace {

using kestrimo::shell::gtk::bridge_protocol::kAnswerValue;
using kestrimo::shell::gtk::bridge_protocol::kCall;
using kestrimo::shell::gtk::bridge_protocol::kNativeFunction;
using kestrimo::shell::gtk::bridge_protocol::kPages;
using kestrimo::shell::gtk::bridge_protocol::kUnavailable;

WebKitWebExtension* the_extension = nullptr;

std::set<std::uint64_t>& bridge_pages() {
  static std::set<std::uint64_t> pages;
  return pages;
}

// "at": the ids of the pages with the bridge.
void read_pages(GVariant* pages) {
  if (pages == nullptr || !g_variant_is_of_type(pages, G_VARIANT_TYPE("at"))) return;
  bridge_pages().clear();
  GVariantIter iter;
  g_variant_iter_init(&iter, pages);
  guint64 id = 0;
  while (g_variant_iter_next(&iter, "t", &id)) bridge_pages().insert(id);
}

// The promise's two functions, held until the view answers.
class PendingCall {
 public:
  PendingCall(JSCValue* resolve, JSCValue* reject)
      : resolve_(static_cast<JSCValue*>(g_object_ref(resolve))),
        reject_(static_cast<JSCValue*>(g_object_ref(reject))) {}
  PendingCall(const PendingCall&) = delete;
  PendingCall& operator=(const PendingCall&) = delete;
  ~PendingCall() {
    g_object_unref(resolve_);
    g_object_unref(reject_);
  }

  void resolve(const char* json) const { call(resolve_, json); }
  void reject(const char* message) const { call(reject_, message); }

 private:
  static void call(JSCValue* function, const char* text) {
    if (JSCValue* result = jsc_value_function_call(function, G_TYPE_STRING, text, G_TYPE_NONE)) {
      g_object_unref(result);
    }
  }

  JSCValue* resolve_;
  JSCValue* reject_;
};

void on_answer(GObject* page, GAsyncResult* result, gpointer data) noexcept {
  const std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
  GError* error = nullptr;
  WebKitUserMessage* answer = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(page), result, &error);
  if (answer == nullptr) {
    // The view took no such message (or went away): no bridge answered.
    g_error_free(error);
    call->reject(kUnavailable);
    return;
  }
  GVariant* text = webkit_user_message_get_parameters(answer);
  if (text == nullptr || !g_variant_is_of_type(text, G_VARIANT_TYPE_STRING)) {
    call->reject(kUnavailable);
  } else if (g_strcmp0(webkit_user_message_get_name(answer), kAnswerValue) == 0) {
    call->resolve(g_variant_get_string(text, nullptr));
  } else {
    call->reject(g_variant_get_string(text, nullptr));
  }
  g_object_unref(answer);
}

// The native function; `page_id` is the id of the page whose top frame has it.
void post(const char* request, JSCValue* resolve, JSCValue* reject, gpointer page_id) noexcept {
  if (request == nullptr || !jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) return;
  auto call = std::make_unique<PendingCall>(resolve, reject);
  WebKitWebPage* page =
      webkit_web_extension_get_page(the_extension, static_cast<guint64>(reinterpret_cast<std::uintptr_t>(page_id)));
  if (page == nullptr) return call->reject(kUnavailable);
  // WebKit holds the page until the answer's callback has run, which takes
  // the call back.
  webkit_web_page_send_message_to_view(page,
                                       webkit_user_message_new(kCall, g_variant_new_string(request)),
                                       nullptr, on_answer, call.release());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) noexcept {
  if (!webkit_frame_is_main_frame(frame) || !bridge_pages().contains(webkit_web_page_get_id(page))) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  const auto page_id = reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(webkit_web_page_get_id(page)));
  JSCValue* function = jsc_value_new_function(context, kNativeFunction, G_CALLBACK(post), page_id, nullptr,
                                              G_TYPE_NONE, 3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, kNativeFunction, function);
  g_object_unref(function);
  g_object_unref(context);
}

gboolean on_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) noexcept {
  if (g_strcmp0(webkit_user_message_get_name(message), kPages) != 0) return FALSE;
  read_pages(webkit_user_message_get_parameters(message));
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* pages) {
  the_extension = extension;
  read_pages(pages);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_message), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
