// The GTK shell tests' program. Run plainly it is a GoogleTest program whose
// tests start their own private desktop (display_session.h) and get a fresh
// HOME and XDG directories. The tests also run it as a helper process:
//   --second-instance ARG...  a second launch of the shell with ARGs
//   --print-paths             the path service's five directories, one a line
//   --record-url URL          what a URL handler would get: URL appended as a
//                             line to the file named by KESTRIMO_TEST_RECORD
//   --measure-bridge          the command bridge's round trip against a bare
//                             script message (measure_bridge.h)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/path_service.h"
#include "measure_bridge.h"
#include "shell_harness.h"

namespace {

int second_instance(int argc, char** argv) {
  // argv[1] is the mode flag; the launch sees the program name and the rest.
  std::vector<char*> args{argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  kestrimo::shell::gtk::GtkBackend backend(static_cast<int>(args.size() - 1), args.data());
  auto status = backend.run(kestrimo::gtk_test::test_app_options(), {});
  if (!status) {
    std::fprintf(stderr, "%s\n", status.error().c_str());
    return 3;
  }
  return *status;
}

int print_paths() {
  kestrimo::shell::gtk::GtkPathService paths(kestrimo::gtk_test::test_app_options().identifier);
  for (const auto& path : {paths.resource_dir(), paths.app_data_dir(), paths.app_log_dir(),
                           paths.app_cache_dir(), paths.home_dir()}) {
    std::printf("%s\n", path ? path->c_str() : ("error: " + path.error()).c_str());
  }
  return 0;
}

int record_url(const char* url) {
  const char* record = std::getenv("KESTRIMO_TEST_RECORD");
  if (record == nullptr) return 4;
  std::ofstream(record, std::ios::app) << url << "\n";
  return 0;
}

// A home of its own for this process, so nothing the shell or WebKit writes
// lands in the real one.
std::filesystem::path make_private_home() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrimo-gtk-test-XXXXXX").string();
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
  std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
  return home;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string_view mode = argv[1];
    if (mode == "--second-instance") return second_instance(argc, argv);
    if (mode == "--print-paths") return print_paths();
    if (mode == "--record-url" && argc == 3) return record_url(argv[2]);
    if (mode == "--measure-bridge") {
      make_private_home();
      return kestrimo::gtk_test::measure_bridge();
    }
  }
  testing::InitGoogleTest(&argc, argv);
  const auto home = make_private_home();
  const int status = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
