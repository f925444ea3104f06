// The chrome's GTK tests: one private desktop for the program, GTK set up
// on it, then the tests.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/gtk/display_session.h"

namespace {

// A home of its own for this process, so nothing GTK or WebKit writes lands
// in the real one.
std::filesystem::path make_private_home() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "kestrimo-chrome-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  const std::filesystem::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    setenv(name, (home / name).c_str(), 1);
  }
  std::filesystem::create_directories(home / "runtime");
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (as CTest does to find them) needs no desktop.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  kestrimo::gtk_test::ensure_display_session();
  const auto home = make_private_home();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "GTK cannot open the display\n");
    return 2;
  }
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
