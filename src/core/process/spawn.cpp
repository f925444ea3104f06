#include "core/process/spawn.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace kestrimo::process {
namespace {

// Everything the child reads between fork and exec, prepared beforehand so
// the child allocates nothing.
struct ChildPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  const char* directory;  // nullptr: stay where the parent is
  int input;              // -1: keep the parent's stream
  int output;
  int error;
  int report;  // write end of the exec-failure pipe
  pid_t parent;
};

// Child side only: tells the parent why the start failed, then ends. A
// write of an int to a pipe is atomic, so the parent reads all or nothing.
[[noreturn]] void report_and_exit(int report, int error_number) {
  while (::write(report, &error_number, sizeof error_number) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Child side only; async-signal-safe calls only.
[[noreturn]] void become_program(const ChildPlan& plan) {
  // Start from a clean signal state: the parent's handlers must not run
  // here, and an ignored or blocked signal would otherwise stay so in the
  // program. Failures (SIGKILL, SIGSTOP, the C library's reserved signals)
  // are expected and harmless.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    ::sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t nothing_blocked;
  sigemptyset(&nothing_blocked);
  ::sigprocmask(SIG_SETMASK, &nothing_blocked, nullptr);

  if (::setpgid(0, 0) != 0) report_and_exit(plan.report, errno);

  if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) report_and_exit(plan.report, errno);
  // The parent may have died before the prctl took effect; then no signal
  // will ever come, so act on it now as the signal would have.
  if (::getppid() != plan.parent) {
    ::raise(SIGTERM);
    ::_exit(128 + SIGTERM);
  }

  if (plan.directory != nullptr && ::chdir(plan.directory) != 0) {
    report_and_exit(plan.report, errno);
  }
  // The sources are all above descriptor 2 (see movable_above_streams), so
  // no dup2 here overwrites a source still needed.
  const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
  const int sources[] = {plan.input, plan.output, plan.error};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0 && ::dup2(sources[i], targets[i]) < 0) {
      report_and_exit(plan.report, errno);
    }
  }
  ::execve(plan.program, plan.argv, plan.envp);
  report_and_exit(plan.report, errno);
}

// Makes `fd` close-on-exec and, when it is one of 0..2 (possible when the
// caller's own standard streams were closed), moves it above them.
Result<UniqueFd> movable_above_streams(UniqueFd fd) {
  if (!fd) return fd;
  if (fd.get() <= STDERR_FILENO) {
    const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return fail(os_error_text(errno));
    return UniqueFd(moved);
  }
  const int flags = ::fcntl(fd.get(), F_GETFD);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFD, flags | FD_CLOEXEC) < 0) {
    return fail(os_error_text(errno));
  }
  return fd;
}

std::vector<char*> null_terminated(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The error number the child reported, or 0 once the exec has closed the
// pipe without a report.
int read_child_report(int report) {
  int error_number = 0;
  ssize_t got;
  do {
    got = ::read(report, &error_number, sizeof error_number);
  } while (got < 0 && errno == EINTR);
  return got == static_cast<ssize_t>(sizeof error_number) ? error_number : 0;
}

}  // namespace

Result<Child> spawn(SpawnOptions options) {
  std::string program = options.program.string();
  std::string directory = options.working_directory.string();
  std::vector<std::string> argument_storage;
  argument_storage.reserve(options.arguments.size() + 1);
  argument_storage.push_back(program);
  for (auto& argument : options.arguments) argument_storage.push_back(std::move(argument));
  std::vector<std::string> environment_storage = options.environment.entries();
  const std::vector<char*> argv = null_terminated(argument_storage);
  const std::vector<char*> envp = null_terminated(environment_storage);

  UniqueFd null_device(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_device) return fail(os_error_text(errno));
  auto input = movable_above_streams(std::move(null_device));
  if (!input) return fail(input.error());
  auto output = movable_above_streams(std::move(options.standard_output));
  if (!output) return fail(output.error());
  auto error = movable_above_streams(std::move(options.standard_error));
  if (!error) return fail(error.error());

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return fail(os_error_text(errno));
  UniqueFd report_read(pipe_ends[0]);
  auto report_write = movable_above_streams(UniqueFd(pipe_ends[1]));
  if (!report_write) return fail(report_write.error());

  const ChildPlan plan{
      .program = program.c_str(),
      .argv = argv.data(),
      .envp = envp.data(),
      .directory = directory.empty() ? nullptr : directory.c_str(),
      .input = input->get(),
      .output = output->get(),
      .error = error->get(),
      .report = report_write->get(),
      .parent = ::getpid(),
  };

  const pid_t pid = ::fork();
  if (pid < 0) return fail(os_error_text(errno));
  if (pid == 0) become_program(plan);

  // Our copy of the write end must go, or the read below never sees the
  // end of file that a successful exec produces.
  report_write->reset();
  const int child_error = read_child_report(report_read.get());
  if (child_error != 0) {
    Child failed(pid);
    (void)failed.wait();
    return fail(os_error_text(child_error));
  }
  return Child(pid);
}

}  // namespace kestrimo::process
