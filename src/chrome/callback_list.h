#pragma once
// A list of callbacks that one owner calls and any number of listeners join;
// dropping a listener's Subscription takes it off the list. Main thread only.
//
// Calling is re-entrant: a callback may add or remove listeners, even itself,
// and may destroy other listeners' owners. A listener removed while the list
// is being called is not called afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace kestrimo::chrome {

class CallbackList {
 public:
  CallbackList() : entries_(std::make_shared<std::vector<Entry>>()) {}
  CallbackList(const CallbackList&) = delete;
  CallbackList& operator=(const CallbackList&) = delete;

  shell::Subscription add(std::function<void()> callback) {
    const std::uint64_t id = ++last_id_;
    entries_->push_back({id, std::make_shared<std::function<void()>>(std::move(callback))});
    // The subscription may outlive the list: it holds the entries weakly.
    std::weak_ptr<std::vector<Entry>> weak = entries_;
    return shell::Subscription([weak, id] {
      if (auto entries = weak.lock()) std::erase_if(*entries, [id](const Entry& e) { return e.id == id; });
    });
  }

  void call() const {
    // Callbacks may change the list; walk a snapshot and skip whoever left.
    const auto entries = entries_;
    std::vector<std::uint64_t> ids;
    ids.reserve(entries->size());
    for (const auto& entry : *entries) ids.push_back(entry.id);
    for (std::uint64_t id : ids) {
      std::shared_ptr<std::function<void()>> callback;
      for (const auto& entry : *entries) {
        if (entry.id == id) callback = entry.callback;
      }
      if (callback) (*callback)();
    }
  }

  bool empty() const { return entries_->empty(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<std::function<void()>> callback;
  };
  std::shared_ptr<std::vector<Entry>> entries_;
  std::uint64_t last_id_ = 0;
};

}  // namespace kestrimo::chrome
