/*
 * Wraps waitpid and waitid for one child's pid and the kill calls that signal it. ExitStatus
 * decodes the raw status word with the standard wait macros. Child keeps the first status it
 * collects in status_, so later calls to try_wait, wait or ended_uncollected answer from it
 * instead of asking the OS. Every wait call is retried while it is interrupted by a signal.
 */
#include "core/process/child.h"

#include <sys/wait.h>

#include <cerrno>
#include <csignal>

namespace kestrimo::process {

bool ExitStatus::exited() const { return WIFEXITED(raw_); }
int ExitStatus::exit_code() const { return WEXITSTATUS(raw_); }
bool ExitStatus::signaled() const { return WIFSIGNALED(raw_); }
int ExitStatus::term_signal() const { return WTERMSIG(raw_); }

std::string ExitStatus::describe() const {
  if (exited()) return "exit code " + std::to_string(exit_code());
  if (signaled()) return "signal " + std::to_string(term_signal());
  return "wait status " + std::to_string(raw_);
}

Result<std::optional<ExitStatus>> Child::try_wait() {
  if (status_) return status_;
  int raw = 0;
  pid_t answered;
  do {
    answered = ::waitpid(pid_, &raw, WNOHANG);
  } while (answered < 0 && errno == EINTR);
  if (answered < 0) return fail(os_error_text(errno));
  // With WNOHANG, 0 means the child exists but is still running.
  if (answered == 0) return std::optional<ExitStatus>{};
  status_.emplace(raw);
  return status_;
}

Result<ExitStatus> Child::wait() {
  if (status_) return *status_;
  int raw = 0;
  pid_t answered;
  do {
    answered = ::waitpid(pid_, &raw, 0);
  } while (answered < 0 && errno == EINTR);
  if (answered < 0) return fail(os_error_text(errno));
  status_.emplace(raw);
  return *status_;
}

Result<bool> Child::ended_uncollected() const {
  if (status_) return true;
  // Zeroed first because waitid with WNOHANG leaves si_pid at 0 when the child has not ended yet,
  // which the return below relies on.
  siginfo_t info{};
  int answered;
  do {
    answered = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (answered < 0 && errno == EINTR);
  if (answered < 0) return fail(os_error_text(errno));
  return info.si_pid != 0;
}

// A non-positive id would make kill(2) reach the caller's own group or every
// process it may signal; no child ever has one.
Status send_signal(pid_t pid, int signal) {
  if (pid <= 0) return fail(os_error_text(ESRCH));
  if (::kill(pid, signal) != 0) return fail(os_error_text(errno));
  return ok();
}

Status send_signal_to_group(pid_t group, int signal) {
  // Negating 1 would give kill(-1), which reaches every process the caller may signal, and 0 would
  // stay 0, the caller's own group.
  if (group <= 1) return fail(os_error_text(ESRCH));
  if (::kill(-group, signal) != 0) return fail(os_error_text(errno));
  return ok();
}

}  // namespace kestrimo::process
