#pragma once
// Helpers shared by the tests that start real processes: a temporary
// directory removed afterwards, a child that is killed and collected if a
// test leaves it running, file reading and polling.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/process/child.h"
#include "core/process/spawn.h"

namespace kestrimo::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrimo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // A test may have taken permissions away; give them back so the whole
    // tree can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

 private:
  std::filesystem::path path_;
};

// Owns a started child for the length of a test: whatever the test does, the
// child's whole process group is killed and the child collected at the end.
class ScopedChild {
 public:
  explicit ScopedChild(process::Child child) : child_(std::move(child)) {}
  ~ScopedChild() { reap(); }
  ScopedChild(const ScopedChild&) = delete;
  ScopedChild& operator=(const ScopedChild&) = delete;

  process::Child& operator*() { return child_; }
  process::Child* operator->() { return &child_; }

  void reap() {
    if (child_.status()) return;
    ::kill(-child_.pid(), SIGKILL);
    ::kill(child_.pid(), SIGKILL);
    (void)child_.wait();
  }

 private:
  process::Child child_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Writes an executable shell script.
inline void write_script(const std::filesystem::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

// Polls `condition` every 10 ms until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True while a process with this id exists and is not a zombie.
inline bool is_running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto state_at = stat.rfind(')');
  return state_at != std::string::npos && state_at + 2 < stat.size() && stat[state_at + 2] != 'Z';
}

// Makes this test process the reaper of its orphaned descendants: what a
// killed runtime's children leave behind is then collected here instead of
// waiting as zombies on an init that may never collect them.
inline void adopt_orphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Collects every child of this process, waiting up to `timeout` for those
// still running (call it after their groups have been killed).
inline void collect_all_children(std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const pid_t collected = ::waitpid(-1, nullptr, WNOHANG);
    if (collected > 0) continue;
    if (collected < 0 && errno != EINTR) return;  // ECHILD: none left
    if (std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True when `pid` is no child of ours any more (collected, or never ours).
inline bool was_collected(pid_t pid) {
  errno = 0;
  return ::waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// `/bin/sh -c script sh argument` with the environment inherited, owned by
// the test; a spawn that fails ends the test program.
inline ScopedChild run_script(const std::string& script, const std::string& argument = "") {
  process::SpawnOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script, "sh", argument};
  options.environment = process::Environment::inherited();
  auto child = process::spawn(std::move(options));
  if (!child) {
    std::fprintf(stderr, "spawn failed: %s\n", child.error().c_str());
    std::abort();
  }
  return ScopedChild(std::move(*child));
}

}  // namespace kestrimo::testing
