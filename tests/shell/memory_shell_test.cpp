// The in-memory shell keeps the interface's promises that the application's
// tests rely on: timers fire only with the test's clock and in due order,
// closed handles fail instead of dangling, calls from other threads fail once
// the loop has ended, every bridge call is answered, and exit holds exist
// only during the exit request.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shell/memory/memory_shell.h"

namespace kestrimo::shell::memory {
namespace {

using namespace std::chrono_literals;

TEST(Timers, FireOnlyWhenTheClockMovesEarliestFirstAndAgainUntilTheyDecline) {
  auto app = std::make_shared<MemoryApp>();
  std::vector<std::string> fired;
  int slow_ticks = 0;
  auto fast = app->add_timer(30ms, [&] {
    fired.push_back("fast");
    return true;
  });
  // The first tick makes slow_ticks 1 and returns true. The second makes it 2 and returns false,
  // so slow fires at 50 and 100 and is then removed.
  auto slow = app->add_timer(50ms, [&] {
    fired.push_back("slow");
    return ++slow_ticks < 2;
  });
  ASSERT_TRUE(fast && slow);
  const auto start = app->now();
  EXPECT_TRUE(fired.empty());

  app->advance(100ms);
  // 30 fast, 50 slow, 60 fast, 90 fast, 100 slow (and its last).
  EXPECT_EQ(fired, (std::vector<std::string>{"fast", "slow", "fast", "fast", "slow"}));
  EXPECT_EQ(app->now() - start, 100ms);
  // Only fast is left, because slow declined at its second tick.
  EXPECT_EQ(app->timer_count(), 1);

  // Resetting the subscription held in fast removes its timer, so a further second of clock fires
  // nothing.
  fast->reset();
  app->advance(1s);
  EXPECT_EQ(fired.size(), 5u);
  EXPECT_EQ(app->timer_count(), 0);
}

TEST(Timers, ATimerMayDropItsOwnSubscriptionFromItsTick) {
  auto app = std::make_shared<MemoryApp>();
  int ticks = 0;
  Subscription subscription;
  auto added = app->add_timer(10ms, [&] {
    ++ticks;
    // The tick drops the very subscription whose callback is running. The test expects the timer
    // gone after one tick even though the callback returns true.
    subscription.reset();
    return true;
  });
  ASSERT_TRUE(added);
  // The subscription is moved out of the Result into a variable the callback captures by
  // reference, so the tick can reach it.
  subscription = std::move(*added);
  app->advance(100ms);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(app->timer_count(), 0);
}

TEST(Timers, NoneCanBeAddedOnceTheLoopHasEnded) {
  auto app = std::make_shared<MemoryApp>();
  bool fired = false;
  // The assignment makes the callback return true, so it would keep firing if it ever ran.
  auto before = app->add_timer(10ms, [&] { return fired = true; });
  ASSERT_TRUE(before);
  app->end_loop();
  // Timers added before the loop ended must not fire, however far the clock moves.
  app->advance(1s);
  EXPECT_FALSE(fired);
  auto after = app->add_timer(10ms, [] { return true; });
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), kLoopEnded);
}

TEST(Handles, AClosedWindowAndItsWebviewsFailInsteadOfDangling) {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->add_window("main", "http://127.0.0.1:1/");
  ASSERT_TRUE(window);
  WebviewOptions child_options;
  child_options.label = "browser-a";
  auto child = (*window)->add_child_webview(child_options, {1, 2}, {3, 4});
  ASSERT_TRUE(child);
  WebviewRef main = (*window)->main_webview();
  std::vector<WindowEvent::Kind> events;
  auto subscription = (*window)->subscribe([&](const WindowEvent& event) { events.push_back(event.kind); });

  // The window is destroyed on the in-memory side rather than through the handle. The handles
  // taken earlier must then report closed for the window, its main webview and its child.
  app->memory_window("main")->destroy();
  EXPECT_EQ(events, std::vector<WindowEvent::Kind>{WindowEvent::Kind::WillClose});
  EXPECT_TRUE((*window)->is_closed() && main->is_closed() && (*child)->is_closed());
  EXPECT_EQ((*window)->show().error(), kClosedWindow);
  EXPECT_EQ((*window)->frame().error(), kClosedWindow);
  EXPECT_EQ(main->url().error(), kClosedWebview);
  EXPECT_EQ(main->window().error(), kClosedWebview);
  EXPECT_EQ((*child)->bounds().error(), kClosedWebview);
  // close on an already closed webview succeeds instead of returning kClosedWebview.
  EXPECT_TRUE((*child)->close()) << "closing twice is no error";
  // Lookups by label no longer find the window or its child once it is destroyed.
  EXPECT_EQ(app->window("main"), nullptr);
  EXPECT_EQ(app->webview("browser-a"), nullptr);
}

TEST(Handles, LabelsAreUniqueAcrossTheApplicationAndOnlyChildrenArePlaced) {
  auto app = std::make_shared<MemoryApp>();
  auto main = app->add_window("main", "about:blank");
  auto other = app->add_window("other", "about:blank");
  ASSERT_TRUE(main && other);
  WebviewOptions options;
  options.label = "other";
  // add_window labels each window's webview after the window, so "other" is already in use and the
  // child is refused.
  EXPECT_FALSE((*main)->add_child_webview(options, {}, {}));
  options.label = "browser-a";
  auto child = (*main)->add_child_webview(options, {200, 100}, {300, 200});
  ASSERT_TRUE(child);
  EXPECT_EQ(app->webview("browser-a"), *child);
  EXPECT_EQ(*(*child)->bounds(), (Rect{200, 100, 300, 200}));
  // "browser-a" now belongs to main's child, so another window cannot reuse it.
  EXPECT_FALSE((*other)->add_child_webview(options, {}, {}));
  // Only child webviews take a position; the main webview refuses.
  EXPECT_FALSE((*main)->main_webview()->set_position({1, 1}));
  ASSERT_TRUE((*child)->close());
  EXPECT_TRUE((*other)->add_child_webview(options, {}, {})) << "a closed webview's label is free again";
}

TEST(Threads, WorkersCallHandlesUntilTheLoopHasEnded) {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->add_window("main", "about:blank");
  ASSERT_TRUE(window);
  WebviewRef webview = (*window)->main_webview();
  Status before_end, after_end, posted_after_end;
  // spawn_task queues the work, and run_tasks runs it and returns how many tasks ran.
  ASSERT_TRUE(app->spawn_task([&] { before_end = webview->navigate("http://127.0.0.1:2/"); }));
  EXPECT_EQ(app->run_tasks(), 1);
  EXPECT_TRUE(before_end);

  // After this, calls made from a worker fail with kLoopEnded instead of reaching the webview, and
  // post_to_main fails too. That is why navigations holds only the first URL.
  app->end_loop();
  ASSERT_TRUE(app->spawn_task([&] {
    after_end = webview->navigate("http://127.0.0.1:3/");
    posted_after_end = app->post_to_main([] {});
  }));
  app->run_tasks();
  ASSERT_FALSE(after_end);
  EXPECT_EQ(after_end.error(), kLoopEnded);
  EXPECT_FALSE(posted_after_end);
  EXPECT_EQ(app->memory_webview("main")->navigations, std::vector<std::string>{"http://127.0.0.1:2/"});
}

TEST(Bridge, EveryCallIsAnsweredOnceAndOnlyBridgeWebviewsCanCall) {
  auto app = std::make_shared<MemoryApp>();
  std::vector<std::string> heard;
  Handlers handlers;
  handlers.invoke = [&](Invocation invocation) {
    heard.push_back(invocation.command + " " + invocation.page_url + " " + invocation.window->label());
    if (invocation.command == "answer-twice") {
      // The reject after a resolve must be ignored, leaving answers() at 1 and the outcome at "1".
      invocation.answer.resolve("1");
      invocation.answer.reject("late");
    }
    // Any other call is dropped unanswered.
  };
  ASSERT_TRUE(app->install({}, handlers));
  ASSERT_TRUE(app->add_window("main", "http://127.0.0.1:4/"));
  WindowOptions plain_window;
  plain_window.label = "plain";
  WebviewOptions plain_webview;
  plain_webview.label = "plain";
  // This window's webview is built from options with only a label set. The test expects it to have
  // no command bridge, unlike the windows add_window makes.
  ASSERT_TRUE(app->create_window(plain_window, plain_webview));

  auto twice = app->call(app->webview("main"), "answer-twice", "{}");
  // The fourth argument gives the page URL the handler sees; without it the handler hears the
  // webview's URL, as the first heard entry shows.
  auto dropped = app->call(app->webview("main"), "drop", "{}", "http://127.0.0.1:4/other");
  auto no_bridge = app->call(app->webview("plain"), "anything", "{}");

  EXPECT_EQ(*twice->outcome(), Result<std::string>("1"));
  EXPECT_EQ(twice->answers(), 1);
  // The handler let its Invocation go without answering, so the call is rejected with
  // kDroppedAnswer.
  EXPECT_EQ(dropped->outcome()->error(), kDroppedAnswer);
  EXPECT_EQ(no_bridge->outcome()->error(), "the webview has no command bridge");
  // The plain webview's call never reaches the handler, so only two calls are heard.
  EXPECT_EQ(heard, (std::vector<std::string>{"answer-twice http://127.0.0.1:4/ main",
                                             "drop http://127.0.0.1:4/other main"}));
}

TEST(Exit, HoldsExistOnlyDuringTheExitRequestAndTheWindowsAreHiddenAtOnce) {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->add_window("main", "about:blank");
  ASSERT_TRUE(window);
  ASSERT_TRUE((*window)->show());
  // Outside an exit request, no hold can be taken.
  EXPECT_FALSE(app->hold_exit());

  std::unique_ptr<ExitHold> hold;
  Handlers handlers;
  handlers.run_event = [&](const AppHandle& handle, const RunEvent& event) {
    if (event.kind != RunEvent::Kind::ExitRequested) return;
    EXPECT_FALSE(app->memory_window("main")->visible) << "hidden before the handler hears the request";
    auto taken = handle->hold_exit();
    ASSERT_TRUE(taken);
    hold = std::move(*taken);
  };
  ASSERT_TRUE(app->install({}, handlers));
  // The memory app hides the visible window before calling run_event, and the handler checks for
  // that.
  app->deliver_exit_request();
  EXPECT_EQ(app->exit_holds(), 1);
  app->deliver_exit_request();
  // The handler takes a second hold, but the count stays 1.
  EXPECT_EQ(app->exit_holds(), 1) << "a second request changes nothing";
  // Releasing the hold on another thread must still bring the count to 0.
  std::thread([&] { hold.reset(); }).join();
  EXPECT_EQ(app->exit_holds(), 0);
  app->deliver_exit();
  // Once the exit has been delivered, holds are refused again.
  EXPECT_FALSE(app->hold_exit());
}

TEST(WindowEvents, ArriveFromTheLoopInTheOrderTheWindowWouldReportThem) {
  auto app = std::make_shared<MemoryApp>();
  auto window = app->add_window("main", "about:blank");
  ASSERT_TRUE(window);
  std::vector<WindowEvent> events;
  auto subscription = (*window)->subscribe([&](const WindowEvent& event) { events.push_back(event); });
  ASSERT_TRUE((*window)->set_frame({10, 20, 800, 600}));
  ASSERT_TRUE((*window)->set_fullscreen(true));
  // Window events are queued and reach subscribers only when the loop runs them in run_pending.
  EXPECT_TRUE(events.empty());
  app->run_pending();
  std::vector<WindowEvent::Kind> kinds;
  for (const auto& event : events) kinds.push_back(event.kind);
  using Kind = WindowEvent::Kind;
  // set_frame reports a move and then a resize, and set_fullscreen reports the coming transition
  // and then the new state.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Moved, Kind::Resized, Kind::WillEnterFullscreen, Kind::StateChanged}));
  EXPECT_TRUE(events.back().state.fullscreen);
  // The inner size follows the width and height given to set_frame.
  EXPECT_EQ(*(*window)->inner_size(), (PixelSize{800, 600}));
}

// A window and its webview, both labelled `label`, with buttons of its own
// or without.
Result<WindowRef> labelled_window(MemoryApp& app, const std::string& label, bool buttons) {
  WindowOptions window;
  window.label = label;
  // A default WindowButtons gives the window buttons of its own. Without it, set_button_geometry
  // fails.
  if (buttons) window.buttons = WindowButtons{};
  WebviewOptions webview;
  webview.label = label;
  return app.create_window(window, webview);
}

TEST(WindowButtons, PlacedOnlyOnAWindowThatHasThem) {
  auto app = std::make_shared<MemoryApp>();
  auto plain = labelled_window(*app, "plain", false);
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)->set_button_geometry({28, 22, 23}).error(), "the window has no buttons of its own");

  auto with_buttons = labelled_window(*app, "main", true);
  ASSERT_TRUE(with_buttons);
  auto window = app->memory_window("main");
  window->scale = 2;
  // At scale 2, x 28.3 snaps to 28.5, y 3 is raised to 9 and the spacing 10 is raised to 18.
  // button_geometry keeps the request as given.
  ASSERT_TRUE((*with_buttons)->set_button_geometry({28.3, 3, 10}));
  EXPECT_EQ(window->button_geometry, (ButtonGeometry{28.3, 3, 10}));
  // Clamped for the real buttons' size, then snapped at the window's scale.
  EXPECT_EQ(window->button_placement, (ButtonPlacement{28.5, 9, 18}));
}

}  // namespace
}  // namespace kestrimo::shell::memory
