// Where the GTK shell says KESTRIMO's resources, data and logs are. Each
// case runs this program's --print-paths mode in a fresh process with its
// own environment, since GLib reads the XDG variables once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell_harness.h"

namespace kestrimo::gtk_test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;

// The five lines printed by `program --print-paths` under `environment`
// (given as "env" arguments: -u NAME unsets, then NAME=value sets).
std::vector<std::string> print_paths(const fs::path& program, const std::string& environment) {
  const std::string output =
      command_output("env " + environment + " '" + program.string() + "' --print-paths");
  std::vector<std::string> lines;
  std::string line;
  for (char c : output) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

class PathServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrimo-paths-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path self() const { return fs::read_symlink("/proc/self/exe"); }
  fs::path root_;
};

TEST_F(PathServiceTest, DataLogsAndCacheFollowTheXdgVariablesAndTheIdentifier) {
  EXPECT_THAT(print_paths(self(), "HOME=/h XDG_DATA_HOME=/d XDG_STATE_HOME=/s XDG_CACHE_HOME=/c"),
              ElementsAre(testing::_, "/d/com.norvale.kestrimo", "/s/com.norvale.kestrimo",
                          "/c/com.norvale.kestrimo", "/h"));
}

TEST_F(PathServiceTest, DataLogsAndCacheDefaultToTheHomeDirectory) {
  EXPECT_THAT(print_paths(self(), "-u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME=/home/ada"),
              ElementsAre(testing::_, "/home/ada/.local/share/com.norvale.kestrimo",
                          "/home/ada/.local/state/com.norvale.kestrimo", "/home/ada/.cache/com.norvale.kestrimo",
                          "/home/ada"));
}

TEST_F(PathServiceTest, ResourcesLieBesideTheRealExecutable) {
  // A copy in a prefix finds the prefix's resources.
  const fs::path prefix = root_ / "prefix";
  fs::create_directories(prefix / "bin");
  fs::copy_file(self(), prefix / "bin" / "kestrimo");
  EXPECT_EQ(print_paths(prefix / "bin" / "kestrimo", "").at(0), (prefix / "lib" / "kestrimo").string());

  // A symbolic link elsewhere still finds the resources of what it points at.
  fs::create_directories(root_ / "elsewhere" / "bin");
  fs::create_symlink(prefix / "bin" / "kestrimo", root_ / "elsewhere" / "bin" / "kestrimo");
  EXPECT_EQ(print_paths(root_ / "elsewhere" / "bin" / "kestrimo", "").at(0),
            (prefix / "lib" / "kestrimo").string());
}

}  // namespace
}  // namespace kestrimo::gtk_test
