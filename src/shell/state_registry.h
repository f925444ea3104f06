#pragma once
// A typed registry of application state: one value per type, registered once
// and looked up by type from any thread. Values live as long as the registry.

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace kestrimo::shell {

class StateRegistry {
 public:
  // Registers `value` unless a value of type T exists already; returns the
  // registered value either way.
  template <class T>
  T& manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), std::move(value));
    return *static_cast<T*>(it->second.get());
  }

  // The registered value of type T, or nullptr.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace kestrimo::shell
