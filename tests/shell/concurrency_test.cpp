// The parts of the shell interface that any thread may use at once: an
// Answer whose copies race to answer (or to go unanswered), and the state
// registry under concurrent registration. Run under ThreadSanitizer too
// (label "threads").

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/memory/memory_shell.h"
#include "shell/shell.h"

namespace kestrimo::shell {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;

// Starts `body(i)` on kThreads threads at once and joins them.
template <class Body>
void on_threads(Body body) {
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(body, i);
  for (auto& thread : threads) thread.join();
}

TEST(Answer, CopiesRacingOnManyThreadsSendExactlyOneOutcome) {
  for (int round = 0; round < kRounds; ++round) {
    auto page = std::make_shared<memory::PageCall>();
    {
      Answer answer(page);
      on_threads([copy = answer](int i) {
        if (i % 2 == 0) {
          copy.resolve(std::to_string(i));
        } else {
          copy.reject("thread " + std::to_string(i));
        }
      });
    }
    ASSERT_EQ(page->answers(), 1) << "round " << round;
    ASSERT_TRUE(page->outcome().has_value());
  }
}

TEST(Answer, TheLastCopyDroppedOnAnyThreadRejectsOnce) {
  for (int round = 0; round < kRounds; ++round) {
    auto page = std::make_shared<memory::PageCall>();
    {
      Answer answer(page);
      std::vector<Answer> copies(kThreads, answer);
      answer = Answer();
      on_threads([&copies](int i) { copies[static_cast<std::size_t>(i)] = Answer(); });
    }
    ASSERT_EQ(page->answers(), 1) << "round " << round;
    ASSERT_EQ(page->outcome()->error(), kDroppedAnswer);
  }
}

TEST(StateRegistry, ConcurrentRegistrationsKeepOneValueThatEveryThreadSees) {
  struct Counter {
    explicit Counter(int first_in) : first(first_in) {}
    int first;
  };
  for (int round = 0; round < kRounds; ++round) {
    StateRegistry registry;
    std::vector<Counter*> managed(kThreads), found(kThreads);
    on_threads([&](int i) {
      managed[static_cast<std::size_t>(i)] = &registry.manage(std::make_shared<Counter>(i));
      found[static_cast<std::size_t>(i)] = registry.try_get<Counter>();
    });
    const std::set<Counter*> distinct(managed.begin(), managed.end());
    ASSERT_EQ(distinct.size(), 1u) << "round " << round;
    for (Counter* seen : found) ASSERT_EQ(seen, *distinct.begin());
    ASSERT_EQ(registry.try_get<Counter>(), *distinct.begin());
  }
}

}  // namespace
}  // namespace kestrimo::shell
