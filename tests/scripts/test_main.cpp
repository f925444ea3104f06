// The page script tests' program: a GoogleTest program whose tests each open
// their own private desktop (tests/gtk/display_session.h) with a fresh HOME
// and XDG directories, so nothing WebKit writes lands in the real ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path make_private_home() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestrimo-script-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  const std::filesystem::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::create_directories(home / "cache");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The private desktop has no accessibility bus; GTK need not look for one.
  setenv("NO_AT_BRIDGE", "1", 1);
  const auto home = make_private_home();
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
