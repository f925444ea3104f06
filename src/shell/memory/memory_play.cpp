// What a test plays through the in-memory shell: building and setup, the
// page (loads, hooks, bridge calls), the user and the system (
// menu, run events), the exit, and the backend that runs it all.
#include <cstdio>

#include "shell/memory/memory_shell.h"

namespace kestrimo::shell::memory {

// Every answer is counted, but only the first outcome is kept. If a call is rejected and then
// resolved, `outcome()` holds the rejection and `answers()` returns 2.
void PageCall::send(Result<std::string> outcome) {
  std::lock_guard lock(mutex_);
  ++answers_;
  if (!outcome_) outcome_ = std::move(outcome);
}

bool PageCall::settled() const {
  std::lock_guard lock(mutex_);
  return outcome_.has_value();
}

std::optional<Result<std::string>> PageCall::outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

int PageCall::answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

// Options and handlers are stored before the menu builder runs, so it sees them through `self()`.
// On a menu error they stay stored and `menu_` stays unset.
Status MemoryApp::install(AppOptions options, Handlers handlers) {
  options_ = std::move(options);
  handlers_ = std::move(handlers);
  if (handlers_.menu) {
    auto menu = handlers_.menu(self());
    if (!menu) return fail(menu.error());
    menu_ = std::move(*menu);
  }
  return ok();
}

// An app without a setup handler counts as set up.
Status MemoryApp::run_setup() { return handlers_.setup ? handlers_.setup(self()) : ok(); }

bool MemoryApp::decide_navigation(Webview& webview, const std::string& url) {
  // The cast lets any Webview be passed in. A webview that is not a MemoryWebview, or one without
  // a navigation hook, lets every navigation through.
  auto* memory = dynamic_cast<MemoryWebview*>(&webview);
  if (memory == nullptr || !memory->options().hooks.navigation) return true;
  return memory->options().hooks.navigation(webview, url);
}

void MemoryApp::fire_page_load(Webview& webview, PageLoadEvent event, const std::string& url) {
  auto* memory = dynamic_cast<MemoryWebview*>(&webview);
  if (memory != nullptr) {
    // The URL is set before the hooks run, so they already read the new page through
    // `current_url`. `set_current_url` records no navigation. A non-memory webview only reaches
    // the application's handler.
    memory->set_current_url(url);
    if (memory->options().hooks.page_load) memory->options().hooks.page_load(webview, event, url);
  }
  if (handlers_.page_load) handlers_.page_load(webview, event, url);
}

bool MemoryApp::load(Webview& webview, const std::string& url) {
  // A refused load fires no page-load events and leaves the URL unchanged.
  if (!decide_navigation(webview, url)) return false;
  fire_page_load(webview, PageLoadEvent::Started, url);
  fire_page_load(webview, PageLoadEvent::Finished, url);
  return true;
}

void MemoryApp::fire_title(Webview& webview, const std::string& title) {
  auto* memory = dynamic_cast<MemoryWebview*>(&webview);
  // Only a MemoryWebview that has the hook hears the title; otherwise nothing happens.
  if (memory != nullptr && memory->options().hooks.title_changed) memory->options().hooks.title_changed(webview, title);
}

void MemoryApp::fire_new_window(Webview& webview, const std::string& url) {
  auto* memory = dynamic_cast<MemoryWebview*>(&webview);
  if (memory != nullptr && memory->options().hooks.new_window) memory->options().hooks.new_window(webview, url);
}

void MemoryApp::fire_web_process_terminated(Webview& webview) {
  auto* memory = dynamic_cast<MemoryWebview*>(&webview);
  // Like the other page hooks, this is silent for other webview types and for webviews without the
  // hook.
  if (memory != nullptr && memory->options().hooks.web_process_terminated) {
    memory->options().hooks.web_process_terminated(webview);
  }
}

std::shared_ptr<PageCall> MemoryApp::call(const WebviewRef& caller, std::string command, std::string arguments_json,
                                          std::optional<std::string> page_url) {
  // The PageCall is shared: the Answer keeps one reference and the test holds the returned one, so
  // an answer given later, from any thread, is still seen.
  auto page = std::make_shared<PageCall>();
  Answer answer(page);
  auto* memory = dynamic_cast<MemoryWebview*>(caller.get());
  // A webview without the bridge, a closed one, or an app without an invoke handler is rejected at
  // once, and the handler never hears of it.
  if (memory == nullptr || !memory->options().bridge || memory->is_closed()) {
    answer.reject("the webview has no command bridge");
    return page;
  }
  if (!handlers_.invoke) {
    answer.reject("no command handler");
    return page;
  }
  // Without an explicit page URL, the call carries the webview's URL at the moment of the call.
  if (!page_url) page_url = memory->current_url();
  // `window()` fails when the webview or its window is closed; the invocation then carries a null
  // window.
  auto window = memory->window();
  // The Answer moves into the invocation, so answering becomes the handler's job; the returned
  // PageCall stays unsettled until it answers.
  handlers_.invoke(Invocation{.command = std::move(command),
                              .arguments_json = std::move(arguments_json),
                              .webview = caller,
                              .window = window ? *window : nullptr,
                              .page_url = std::move(*page_url),
                              .answer = std::move(answer)});
  return page;
}

void MemoryApp::fire_menu_event(const std::string& id) {
  if (handlers_.menu_event) handlers_.menu_event(self(), MenuEvent{.id = id});
}

void MemoryApp::fire_run_event(const RunEvent& event) {
  if (handlers_.run_event) handlers_.run_event(self(), event);
}

void MemoryApp::deliver_exit_request() {
  // The `exiting_` flag makes a second request a no-op: no hiding, no second ExitRequested.
  if (exiting_) return;
  exiting_ = true;
  {
    auto lock = core_->lock();
    for (auto& [label, window] : core_->windows) {
      // Windows are hidden by setting the field directly and logging "exit:hide" rather than
      // calling `hide()`, so no window fault applies and no "hide" entry is logged. The lock is
      // released before the run-event handler is called.
      window->visible = false;
      window->record("exit:hide");
    }
  }
  fire_run_event(RunEvent{.kind = RunEvent::Kind::ExitRequested, .urls = {}});
}

void MemoryApp::deliver_exit() {
  // The loop ends before Exit is delivered, so tasks the Exit handler posts from other threads
  // fail and the queue is already empty.
  end_loop();
  fire_run_event(RunEvent{.kind = RunEvent::Kind::Exit, .urls = {}});
}

MemoryBackend::MemoryBackend(MemoryPaths paths, std::function<void(MemoryApp&)> while_running)
    : paths_(std::move(paths)), while_running_(std::move(while_running)) {}

Result<int> MemoryBackend::run(AppOptions options, Handlers handlers) {
  // Each run replaces `app`, so only the last run's application can be inspected.
  app = std::make_shared<MemoryApp>(paths_);
  if (auto installed = app->install(std::move(options), std::move(handlers)); !installed) {
    // A menu error comes back as a failure, not as an exit status.
    return fail(installed.error());
  }
  if (auto set_up = app->run_setup(); !set_up) {
    std::fprintf(stderr, "Failed to setup app: %s\n", set_up.error().c_str());
    // When setup fails, `while_running` is never called.
    return 1;
  }
  // `while_running` runs on the thread that built the app, which is therefore the main thread.
  if (while_running_) while_running_(*app);
  return 0;
}

}  // namespace kestrimo::shell::memory
