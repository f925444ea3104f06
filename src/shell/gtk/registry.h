#pragma once
// Who is alive in the GTK shell, shared between the thread-safe handles and
// the main-thread objects behind them.
//
// A `CoreSlot` connects a handle with its main-thread object: `core` is read
// and written on the main thread only (handles reach it by running there),
// and is cleared when the object closes, so a handle never dangles;
// `closed` may be read from any thread.
//
// The `Registry` maps labels to the handles of open windows and webviews,
// from any thread. A label is taken by one window (its main webview carries
// a label of its own, usually the same) and by one webview at most.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

template <class Core>
struct CoreSlot {
  Core* core = nullptr;  // main thread only
  std::atomic<bool> closed{false};
};

class Registry {
 public:
  // False when the label is taken.
  bool add_window(const std::string& label, WindowRef window);
  bool add_webview(const std::string& label, WebviewRef webview);
  void remove_window(std::string_view label);
  void remove_webview(std::string_view label);

  WindowRef window(std::string_view label) const;
  WebviewRef webview(std::string_view label) const;
  bool has_window(std::string_view label) const;
  bool has_webview(std::string_view label) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, WindowRef, std::less<>> windows_;
  std::map<std::string, WebviewRef, std::less<>> webviews_;
};

}  // namespace kestrimo::shell::gtk
