// Launching real runtime processes: the directories, the stale ready file,
// the packaged entries, what the child is given and what reaches its log.

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "managed_runtime/launch.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using testing::has_no_children;
using testing::RuntimeTest;
using kestrimo::testing::read_file;
using kestrimo::testing::write_file;

// The launcher appends this line to the log before each start; it carries this test process's pid
// because spawn_supervisor runs in-process.
std::string header() {
  return "\n=== KESTRIMO desktop runtime start pid=" + std::to_string(::getpid()) + " ===\n";
}

// NAME=value entries of an `env -0` dump.
std::map<std::string, std::string> parse_environment(const std::string& dump) {
  // Entries are NUL-separated; each key is the text before the first '=' and the value is the
  // rest.
  std::map<std::string, std::string> variables;
  size_t start = 0;
  while (start < dump.size()) {
    const size_t end = dump.find('\0', start);
    const std::string entry = dump.substr(start, end - start);
    const size_t equals = entry.find('=');
    variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    // The last entry may lack a closing NUL; find then gives npos, the substring runs to the end,
    // and this ends the loop.
    start = end == std::string::npos ? dump.size() : end + 1;
  }
  return variables;
}

class Launch : public RuntimeTest {
 protected:
  // Spawns and waits for a runtime that exits by itself (report.sh).
  void run_to_end() {
    // spawn_supervisor also returns the ready file path it prepared; the child is adopted at once,
    // so teardown still kills its group if a later assertion fails.
    auto spawned = spawn_supervisor(app());
    ASSERT_TRUE(spawned) << spawned.error();
    EXPECT_EQ(spawned->ready_file, ready_file());
    auto& child = adopt(std::move(spawned->child));
    auto status = child->wait();
    ASSERT_TRUE(status) << status.error();
    // report.sh exits by itself with 0; describe() gives the status text if it does not.
    ASSERT_TRUE(status->exited() && status->exit_code() == 0) << status->describe();
  }
};

// The node path is the resource root followed by runtime/node.
TEST(BundledNodePath, IsRuntimeNodeInTheResourceRoot) {
  EXPECT_EQ(bundled_node_path("/opt/kestrimo/lib/kestrimo"), "/opt/kestrimo/lib/kestrimo/runtime/node");
}

// report.sh records its arguments and working directory under the data root: the supervisor path
// then "0", and the canonical home path. The log then shows the header, that stdin was at end of
// file, and the child's standard error.
TEST_F(Launch, RunsNodeOnTheSupervisorFromHomeWithInputAtEndOfFile) {
  run_to_end();
  EXPECT_EQ(read_file(data() / "arguments"), supervisor().string() + "\n0\n");
  EXPECT_EQ(read_file(data() / "directory"), std::filesystem::canonical(home()).string() + "\n");
  EXPECT_EQ(read_file(log_file()),
            header() + "stdin: end of file\n" + "a line on standard error\n");
}

// The four names are first set to a wrong value, so the test shows that the launcher's values
// replace inherited ones rather than being skipped.
TEST_F(Launch, GivesTheFourVariablesOverInheritedOnesAndKeepsTheRest) {
  const char* names[] = {"KESTRIMO_DESKTOP_RESOURCE_ROOT", "KESTRIMO_DESKTOP_DATA_ROOT",
                         "KESTRIMO_DESKTOP_READY_FILE", "KESTRIMO_DESKTOP_WORKING_DIRECTORY"};
  for (const char* name : names) ::setenv(name, "/inherited/value", 1);
  ::setenv("KESTRIMO_TEST_UNRELATED", "kept as it is", 1);
  // Snapshot of what the child would inherit, taken after the setenv calls so the unrelated
  // variable is in it.
  std::map<std::string, std::string> shell_environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    shell_environment[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
  }
  run_to_end();
  // Removed at once so that later tests in this process do not inherit them.
  for (const char* name : names) ::unsetenv(name);
  ::unsetenv("KESTRIMO_TEST_UNRELATED");

  // The child's `env -0` dump, written under the data root.
  auto child_environment = parse_environment(read_file(data() / "environment"));
  EXPECT_EQ(child_environment["KESTRIMO_DESKTOP_RESOURCE_ROOT"], resources().string());
  EXPECT_EQ(child_environment["KESTRIMO_DESKTOP_DATA_ROOT"], data().string());
  EXPECT_EQ(child_environment["KESTRIMO_DESKTOP_READY_FILE"], ready_file().string());
  EXPECT_EQ(child_environment["KESTRIMO_DESKTOP_WORKING_DIRECTORY"], home().string());
  // Everything else arrives unchanged, save what the stand-in shell itself
  // maintains.
  for (const char* name : names) shell_environment.erase(name);
  // These variables are changed by the shell under the node runner itself, so both sides drop them
  // before the maps are compared.
  for (const char* shell_owned : {"PWD", "OLDPWD", "_", "SHLVL"}) {
    shell_environment.erase(shell_owned);
    child_environment.erase(shell_owned);
  }
  for (const char* name : names) child_environment.erase(name);
  EXPECT_EQ(child_environment, shell_environment);
  EXPECT_EQ(child_environment["KESTRIMO_TEST_UNRELATED"], "kept as it is");
}

// The log is appended to, never truncated: earlier text stays, and each start adds one header
// followed by that run's output.
TEST_F(Launch, AppendsOneHeaderPerStartAfterThePreviousRunsOutput) {
  std::filesystem::create_directories(logs());
  write_file(log_file(), "an earlier run\n");
  run_to_end();
  run_to_end();
  const std::string one_run = header() + "stdin: end of file\n" + "a line on standard error\n";
  EXPECT_EQ(read_file(log_file()), "an earlier run\n" + one_run + one_run);
}

// The child writes "absent" to data/stale when it finds no ready file, which shows the stale one
// was removed before the start.
TEST_F(Launch, DeletesAStaleReadyFileBeforeTheRuntimeStarts) {
  std::filesystem::create_directories(data());
  write_file(ready_file(), R"({"version": 1, "url": "http://127.0.0.1:1234/"})");
  run_to_end();
  EXPECT_EQ(read_file(data() / "stale"), "absent\n");
}

// A directory holding an entry sits where the ready file goes, so the delete fails with the OS
// text before any process or log file exists.
TEST_F(Launch, AReadyFileThatCannotBeDeletedStopsTheLaunch) {
  std::filesystem::create_directories(ready_file() / "inside");
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned) << "started pid " << spawned->child.pid();
  EXPECT_EQ(spawned.error(), "Is a directory");
  EXPECT_TRUE(has_no_children());
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

TEST_F(Launch, CreatesMissingDirectoriesAndAcceptsExistingOnes) {
  run_to_end();
  EXPECT_TRUE(std::filesystem::is_directory(data()));
  EXPECT_TRUE(std::filesystem::is_directory(logs()));
  // A second start finds them in place.
  run_to_end();
}

// break_paths replaces one MemoryPaths entry with a failure, and `error` is the exact message
// expected back.
struct PathFailureCase {
  const char* name;
  std::function<void(shell::memory::MemoryPaths&)> break_paths;
  const char* error;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const PathFailureCase& c, std::ostream* out) { *out << c.name; }
};

class PathFailure : public RuntimeTest, public ::testing::WithParamInterface<PathFailureCase> {};

// All paths are resolved before anything is touched: the log directory's parent is never created,
// and the stale ready file survives.
TEST_P(PathFailure, GivesThePathServiceTextAndTouchesNothing) {
  auto paths = this->paths();
  GetParam().break_paths(paths);
  make_app(std::move(paths));
  std::filesystem::create_directories(data());
  write_file(ready_file(), "stale");

  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(), GetParam().error);
  EXPECT_FALSE(std::filesystem::exists(root_ / "state"));
  EXPECT_EQ(read_file(ready_file()), "stale");
  EXPECT_TRUE(has_no_children());
}

// Each case expects exactly the path service's text, so the launcher adds no context to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathFailure,
    ::testing::Values(
        PathFailureCase{"Resources", [](auto& p) { p.resource = fail("no resource directory"); },
                        "no resource directory"},
        PathFailureCase{"Data", [](auto& p) { p.data = fail("no data directory"); },
                        "no data directory"},
        PathFailureCase{"Logs", [](auto& p) { p.log = fail("no log directory"); },
                        "no log directory"},
        // Asked last: the three before it resolved, yet nothing was created.
        PathFailureCase{"Home", [](auto& p) { p.home = fail("no home directory"); },
                        "no home directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// The data root lies below a regular file, so creating it fails with ENOTDIR's text.
TEST_F(Launch, ADataRootThatCannotBeCreatedGivesTheOsText) {
  auto paths = this->paths();
  write_file(root_ / "a-file", "");
  paths.data = root_ / "a-file" / "data";
  make_app(std::move(paths));
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(), "Not a directory");
  // The log directory comes after the data root.
  EXPECT_FALSE(std::filesystem::exists(logs()));
}

// The data root was created before the log directory was tried, and it stays.
TEST_F(Launch, ALogDirectoryThatCannotBeCreatedGivesTheOsTextAfterTheDataRoot) {
  auto paths = this->paths();
  write_file(root_ / "a-file", "");
  paths.log = root_ / "a-file" / "logs";
  make_app(std::move(paths));
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(), "Not a directory");
  EXPECT_TRUE(std::filesystem::is_directory(data()));
}

struct MissingEntryCase {
  const char* name;
  std::vector<const char*> removed;  // relative to the resource root
  const char* named;                 // the path the message names
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const MissingEntryCase& c, std::ostream* out) { *out << c.name; }
};

class MissingEntry : public RuntimeTest, public ::testing::WithParamInterface<MissingEntryCase> {};

// The presence check follows directory creation and comes before the log header, so the
// directories exist, no log file does, and no child was started.
TEST_P(MissingEntry, NamesTheFirstMissingPathInCheckingOrder) {
  for (const char* entry : GetParam().removed) std::filesystem::remove_all(resources() / entry);
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(),
            "packaged desktop runtime is missing " + (resources() / GetParam().named).string());
  EXPECT_TRUE(has_no_children());
  // The steps before the check have happened and stay so.
  EXPECT_TRUE(std::filesystem::is_directory(data()));
  EXPECT_TRUE(std::filesystem::is_directory(logs()));
  EXPECT_FALSE(std::filesystem::exists(log_file()));
}

// The checking order is runtime/node, supervisor.mjs, pvk, taskboard; each row removes its named
// entry and every one after it, so only the first missing entry can explain the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingEntry,
    ::testing::Values(
        MissingEntryCase{"Everything", {"runtime", "supervisor.mjs", "pvk", "taskboard"},
                         "runtime/node"},
        MissingEntryCase{"SupervisorPvkAndTaskboard", {"supervisor.mjs", "pvk", "taskboard"},
                         "supervisor.mjs"},
        MissingEntryCase{"PvkAndTaskboard", {"pvk", "taskboard"}, "pvk"},
        MissingEntryCase{"OnlyTaskboard", {"taskboard"}, "taskboard"}),
    [](const auto& info) { return std::string(info.param.name); });

// Presence is judged through the link, so a dangling symbolic link is reported as missing under
// the link's own path.
TEST_F(Launch, ADanglingSymbolicLinkCountsAsMissing) {
  std::filesystem::remove(node());
  std::filesystem::create_symlink(root_ / "nowhere", node());
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned);
  EXPECT_EQ(spawned.error(), "packaged desktop runtime is missing " + node().string());
}

// pvk and taskboard may be regular files instead of directories, and node may be a symbolic link
// to the real runner.
TEST_F(Launch, RegularFilesAndSymbolicLinksPassTheCheck) {
  std::filesystem::remove(resources() / "pvk");
  std::filesystem::remove(resources() / "taskboard");
  write_file(resources() / "pvk", "");
  write_file(resources() / "taskboard", "");
  std::filesystem::rename(node(), root_ / "real-node");
  std::filesystem::create_symlink(root_ / "real-node", node());
  run_to_end();
}

// Without the execute bit, node passes the presence check but the spawn fails; the message names
// the log file and appends the OS text.
TEST_F(Launch, ANodeWithoutExecutePermissionFailsAtTheSpawn) {
  std::filesystem::permissions(node(), std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
  auto spawned = spawn_supervisor(app());
  ASSERT_FALSE(spawned) << "started pid " << spawned->child.pid();
  EXPECT_EQ(spawned.error(), "could not start the packaged desktop runtime; see " +
                                 log_file().string() + ": Permission denied");
  EXPECT_TRUE(has_no_children());
  // The header was written before the spawn; the failure itself is not logged.
  EXPECT_EQ(read_file(log_file()), header());
}

}  // namespace
}  // namespace kestrimo::managed_runtime
