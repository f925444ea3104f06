#pragma once
// A packaged runtime laid out in a temporary directory, for tests that launch
// real processes: resources/runtime/node (a shell runner standing in for
// Node), resources/supervisor.mjs (one of the scripts in fixtures/, chosen by
// the test), resources/pvk/ and resources/taskboard/; data and log
// directories that do not exist yet; and a home directory.
//
// RuntimeTest owns an in-memory application on those paths with the main
// window created, and on teardown ends whatever runtime is still recorded or
// handed to `adopt`, with its whole process group. The test process adopts
// orphaned descendants and collects them all at teardown, so no test leaves
// a process or a zombie behind.

#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell/embedded.h"
#include "managed_runtime/runtime.h"
#include "shell/memory/memory_shell.h"
#include "tests/core/process/test_support.h"

namespace kestrimo::managed_runtime::testing {

using kestrimo::testing::read_file;
using kestrimo::testing::ScopedChild;
using kestrimo::testing::TempDir;
using kestrimo::testing::write_file;

inline std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(KESTRIMO_RUNTIME_FIXTURES) / name;
}

// Processes of `group` that still run (zombies excluded), from /proc.
inline std::vector<pid_t> running_in_group(pid_t group) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto after_name = stat.rfind(')');
    if (after_name == std::string::npos) continue;
    // After the name: " state ppid pgrp ..."
    char state = 0;
    long parent = 0, process_group = 0;
    if (std::sscanf(stat.c_str() + after_name + 1, " %c %ld %ld", &state, &parent,
                    &process_group) != 3) {
      continue;
    }
    if (process_group == group && state != 'Z') found.push_back(std::stoi(name));
  }
  return found;
}

// True when this process has no child left to collect.
inline bool has_no_children() {
  errno = 0;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() {
    kestrimo::testing::adopt_orphans();
    std::filesystem::create_directories(resources() / "runtime");
    std::filesystem::copy_file(fixture("node"), node());
    std::filesystem::create_directory(resources() / "pvk");
    std::filesystem::create_directory(resources() / "taskboard");
    std::filesystem::create_directory(home());
    use_supervisor("report.sh");
  }

  ~RuntimeTest() override {
    if (app_) {
      if (auto* runtime = app_->state().try_get<RuntimeProcess>()) {
        if (auto child = runtime->take()) adopted_.push_back(std::make_unique<ScopedChild>(std::move(*child)));
      }
    }
    adopted_.clear();  // kills and collects every child not yet collected
    // Whatever a runtime started and left behind goes too.
    for (pid_t group : groups_) {
      if (!running_in_group(group).empty()) ::kill(-group, SIGKILL);
    }
    kestrimo::testing::collect_all_children();
  }

  std::filesystem::path resources() const { return root_ / "resources"; }
  std::filesystem::path node() const { return resources() / "runtime" / "node"; }
  std::filesystem::path supervisor() const { return resources() / "supervisor.mjs"; }
  std::filesystem::path data() const { return root_ / "data" / "com.norvale.kestrimo"; }
  std::filesystem::path logs() const { return root_ / "state" / "com.norvale.kestrimo"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path ready_file() const { return data() / "desktop-runtime-ready.json"; }
  std::filesystem::path log_file() const { return logs() / "desktop-runtime.log"; }

  void use_supervisor(const std::string& fixture_name) {
    std::filesystem::copy_file(fixture(fixture_name), supervisor(),
                               std::filesystem::copy_options::overwrite_existing);
  }

  shell::memory::MemoryPaths paths() const {
    shell::memory::MemoryPaths paths;
    paths.resource = resources();
    paths.data = data();
    paths.log = logs();
    paths.home = home();
    return paths;
  }

  // The application, built on first use from paths(), with its main window.
  shell::memory::MemoryApp& app() { return *app_handle(); }
  const std::shared_ptr<shell::memory::MemoryApp>& app_handle() {
    if (!app_) make_app(paths());
    return app_;
  }
  void make_app(shell::memory::MemoryPaths paths) {
    app_ = std::make_shared<shell::memory::MemoryApp>(std::move(paths));
    auto window = app_->add_window("main", shell::embedded_url("index.html"));
    if (!window) ADD_FAILURE() << window.error();
  }
  shell::memory::MemoryWindow& main_window() { return *app().memory_window("main"); }
  shell::memory::MemoryWebview& main_webview() { return *app().memory_webview("main"); }

  // Ends `child` and its group at teardown unless the test collected it.
  ScopedChild& adopt(process::Child child) {
    watch_group(child.pid());
    adopted_.push_back(std::make_unique<ScopedChild>(std::move(child)));
    return *adopted_.back();
  }

  // Kills what is left of the process group `group` at teardown.
  void watch_group(pid_t group) { groups_.push_back(group); }

  TempDir root_;

 private:
  std::vector<pid_t> groups_;
  std::shared_ptr<shell::memory::MemoryApp> app_;
  std::vector<std::unique_ptr<ScopedChild>> adopted_;
};

}  // namespace kestrimo::managed_runtime::testing
