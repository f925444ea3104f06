/*
 * Keeps two mutex-guarded maps, one from label to window handle and one from label to webview
 * handle. Because they are separate, one label may name both a window and a webview. Lookups
 * return a copy of the ref, or nullptr when the label is absent.
 */
#include "shell/gtk/registry.h"

#include <utility>

namespace kestrimo::shell::gtk {

bool Registry::add_window(const std::string& label, WindowRef window) {
  std::lock_guard lock(mutex_);
  // try_emplace leaves an existing entry untouched and reports false.
  return windows_.try_emplace(label, std::move(window)).second;
}

bool Registry::add_webview(const std::string& label, WebviewRef webview) {
  std::lock_guard lock(mutex_);
  return webviews_.try_emplace(label, std::move(webview)).second;
}

void Registry::remove_window(std::string_view label) {
  // Declared before the lock, so it is destroyed after the lock is released. An unknown label does
  // nothing.
  WindowRef removed;  // dropped outside the lock
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) {
    removed = std::move(it->second);
    windows_.erase(it);
  }
}

void Registry::remove_webview(std::string_view label) {
  // Same order as remove_window: the handle is dropped after the mutex is released.
  WebviewRef removed;
  std::lock_guard lock(mutex_);
  if (auto it = webviews_.find(label); it != webviews_.end()) {
    removed = std::move(it->second);
    webviews_.erase(it);
  }
}

WindowRef Registry::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

WebviewRef Registry::webview(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second;
}

bool Registry::has_window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

bool Registry::has_webview(std::string_view label) const {
  std::lock_guard lock(mutex_);
  return webviews_.contains(label);
}

}  // namespace kestrimo::shell::gtk
