// Starting real children: what the child is given (arguments, directory,
// environment, streams, process group, signal state), how failures come
// back, and the parent-death signal.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/process/spawn.h"
#include "tests/core/process/test_support.h"

namespace kestrimo::process {
namespace {

using kestrimo::testing::eventually;
using kestrimo::testing::is_running;
using kestrimo::testing::read_file;
using kestrimo::testing::ScopedChild;
using kestrimo::testing::TempDir;
using kestrimo::testing::write_file;
using namespace std::chrono_literals;

struct Pipe {
  UniqueFd read_end;
  UniqueFd write_end;
};

Pipe make_pipe(int flags = O_CLOEXEC) {
  int ends[2];
  if (::pipe2(ends, flags) != 0) std::abort();
  return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// Everything the pipe carries until every writer has closed it.
std::string read_all(const UniqueFd& fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return text;
    text.append(buffer, static_cast<size_t>(got));
  }
}

SpawnOptions shell_script(const std::string& script, std::vector<std::string> script_args = {}) {
  SpawnOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", script, "sh"};
  for (auto& arg : script_args) options.arguments.push_back(std::move(arg));
  options.environment = Environment::inherited();
  return options;
}

// The output of a script run to its end, with standard error merged in.
std::string output_of(SpawnOptions options) {
  Pipe out = make_pipe();
  options.standard_output = UniqueFd(::fcntl(out.write_end.get(), F_DUPFD_CLOEXEC, 0));
  options.standard_error = std::move(out.write_end);
  auto child = spawn(std::move(options));
  if (!child) return "spawn failed: " + child.error();
  ScopedChild running(std::move(*child));
  std::string text = read_all(out.read_end);
  (void)running->wait();
  return text;
}

TEST(Spawn, GivesTheChildItsArgumentsDirectoryAndExactlyItsEnvironment) {
  TempDir directory;
  SpawnOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", R"sh(printf '%s|%s|%s|%s|%s' "$0" "$1" "$(pwd -P)" "$ONLY" "${HOME-unset}")sh",
                       "zero", "one two"};
  options.working_directory = directory.path();
  options.environment.set("ONLY", "the one variable");

  EXPECT_EQ(output_of(std::move(options)),
            "zero|one two|" + std::filesystem::canonical(directory.path()).string() +
                "|the one variable|unset");
}

TEST(Spawn, ReadsEndOfFileOnInputAndWritesToTheGivenDescriptors) {
  Pipe out = make_pipe();
  Pipe err = make_pipe();
  SpawnOptions options = shell_script(
      "if read -r line; then echo \"input:$line\"; else echo eof; fi; echo to-error >&2");
  options.standard_output = std::move(out.write_end);
  options.standard_error = std::move(err.write_end);

  auto child = spawn(std::move(options));
  ASSERT_TRUE(child) << child.error();
  ScopedChild running(std::move(*child));
  // Both reads end because spawn closed the parent's copies of the writers.
  EXPECT_EQ(read_all(out.read_end), "eof\n");
  EXPECT_EQ(read_all(err.read_end), "to-error\n");
  auto status = running->wait();
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited() && status->exit_code() == 0) << status->describe();
}

TEST(Spawn, PassesTheOutputDescriptorOnlyAsAStandardStream) {
  // A writer left without close-on-exec by its owner: the program must get
  // it as its standard output and not a second time under its own number.
  Pipe out = make_pipe();
  ASSERT_EQ(::fcntl(out.write_end.get(), F_SETFD, 0), 0);
  const std::string writer_number = std::to_string(out.write_end.get());
  SpawnOptions options = shell_script(
      "if [ -e /proc/$$/fd/$1 ]; then echo \"leaked $1\"; else echo closed; fi", {writer_number});
  options.standard_output = std::move(out.write_end);

  auto child = spawn(std::move(options));
  ASSERT_TRUE(child) << child.error();
  ScopedChild running(std::move(*child));
  EXPECT_EQ(read_all(out.read_end), "closed\n");
}

TEST(Spawn, MakesTheChildLeaderOfItsOwnProcessGroup) {
  auto child = spawn(shell_script("exec sleep 30"));
  ASSERT_TRUE(child) << child.error();
  ScopedChild running(std::move(*child));
  // spawn returns after the exec, so the group is in place already.
  EXPECT_EQ(::getpgid(running->pid()), running->pid());
  EXPECT_NE(::getpgid(running->pid()), ::getpgrp());
}

// Starts `sleep` while the calling thread ignores SIGTERM and blocks SIGINT,
// then checks that `signal_number` still ends the child.
void expect_signal_ends_child(int signal_number) {
  struct sigaction ignore {}, previous_action {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGTERM, &ignore, &previous_action), 0);
  sigset_t block, previous_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &block, &previous_mask), 0);
  auto child = spawn(shell_script("exec sleep 30"));
  ::sigaction(SIGTERM, &previous_action, nullptr);
  ::pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
  ASSERT_TRUE(child) << child.error();
  ScopedChild running(std::move(*child));

  ASSERT_TRUE(send_signal(running->pid(), signal_number));
  ASSERT_TRUE(eventually([&] { return running->try_wait().value_or(std::nullopt).has_value(); }))
      << "the child did not end on signal " << signal_number;
  EXPECT_TRUE(running->status()->signaled()) << running->status()->describe();
  EXPECT_EQ(running->status()->term_signal(), signal_number);
}

TEST(Spawn, ClearsASignalTheCallerIgnores) { expect_signal_ends_child(SIGTERM); }

TEST(Spawn, ClearsASignalTheCallerBlocks) { expect_signal_ends_child(SIGINT); }

struct FailureCase {
  const char* name;
  // Sets up the directory and returns the options to spawn with.
  std::function<SpawnOptions(const std::filesystem::path&)> prepare;
  const char* error;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class SpawnFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SpawnFailure, ComesBackAsTheOsTextWithNoChildLeft) {
  TempDir directory;
  auto result = spawn(GetParam().prepare(directory.path()));
  ASSERT_FALSE(result) << "started pid " << result->pid();
  EXPECT_EQ(result.error(), GetParam().error);
  // The child that failed to exec has been collected already.
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

SpawnOptions program(const std::filesystem::path& path) {
  SpawnOptions options;
  options.program = path;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpawnFailure,
    ::testing::Values(
        FailureCase{"ProgramWithoutExecutePermission",
                    [](const std::filesystem::path& dir) {
                      write_file(dir / "node", "#!/bin/sh\nexit 0\n");
                      return program(dir / "node");
                    },
                    "Permission denied"},
        FailureCase{"MissingProgram",
                    [](const std::filesystem::path& dir) { return program(dir / "absent"); },
                    "No such file or directory"},
        FailureCase{"DirectoryAsProgram",
                    [](const std::filesystem::path& dir) { return program(dir); },
                    "Permission denied"},
        FailureCase{"MissingWorkingDirectory",
                    [](const std::filesystem::path& dir) {
                      SpawnOptions options = program("/bin/true");
                      options.working_directory = dir / "absent";
                      return options;
                    },
                    "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spawn, ChildIsAskedToEndWhenItsParentDies) {
  // The grandchild, orphaned by the helper's death, becomes our child.
  kestrimo::testing::adopt_orphans();
  TempDir directory;
  // The grandchild records its pid once its TERM trap is in place and
  // answers TERM by leaving a marker and exiting with 0.
  const std::string script =
      "trap 'echo term > \"$1/terminated\"; exit 0' TERM\n"
      "echo $$ > \"$1/pid.tmp\" && mv \"$1/pid.tmp\" \"$1/pid\"\n"
      "while :; do sleep 0.05; done\n";
  SpawnOptions options;
  options.program = KESTRIMO_SPAWN_HELPER;
  options.arguments = {script, directory.path().string()};
  options.environment = Environment::inherited();
  auto helper = spawn(std::move(options));
  ASSERT_TRUE(helper) << helper.error();
  ScopedChild parent(std::move(*helper));

  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(directory / "pid"); }));
  const pid_t runtime = std::stoi(read_file(directory / "pid"));
  // Whatever happens below, nothing of the grandchild's group outlives the test.
  struct KillGroup {
    pid_t group;
    ~KillGroup() {
      ::kill(-group, SIGKILL);
      kestrimo::testing::collect_all_children();
    }
  } cleanup{runtime};

  ASSERT_TRUE(send_signal(parent->pid(), SIGKILL));
  ASSERT_TRUE(parent->wait());
  EXPECT_TRUE(eventually([&] { return std::filesystem::exists(directory / "terminated"); }, 20s))
      << "no SIGTERM after the parent's death";
  Child orphan(runtime);
  ASSERT_TRUE(eventually([&] { return orphan.try_wait().value_or(std::nullopt).has_value(); }, 20s));
  EXPECT_TRUE(orphan.status()->exited()) << orphan.status()->describe();
  EXPECT_EQ(orphan.status()->exit_code(), 0);
}

}  // namespace
}  // namespace kestrimo::process
