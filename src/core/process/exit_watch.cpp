#include "core/process/exit_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <condition_variable>
#include <mutex>

namespace kestrimo::process {
namespace {

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  errno = ENOSYS;
  return -1;
#endif
}

// waitid without collecting: true once the child is a zombie, or when it is
// no child of ours (any more) to look at.
bool looks_ended(pid_t pid) {
  siginfo_t info{};
  int answered;
  do {
    answered = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (answered < 0 && errno == EINTR);
  if (answered < 0) return true;
  return info.si_pid != 0;
}

bool readable(int fd, int timeout_ms) {
  pollfd watched{fd, POLLIN, 0};
  int answered;
  do {
    answered = ::poll(&watched, 1, timeout_ms);
  } while (answered < 0 && errno == EINTR);
  // A watch that fails says nothing more: treat it as ended rather than
  // spin on it.
  return answered != 0;
}

}  // namespace

ExitWatch::ExitWatch(pid_t pid, Mode mode) : pid_(pid), pidfd_(mode == Mode::Best ? open_pidfd(pid) : -1) {}

bool ExitWatch::ended() {
  if (pidfd_) return readable(pidfd_.get(), 0);
  return looks_ended(pid_);
}

bool ExitWatch::wait(std::stop_token cancel) {
  if (!pidfd_) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    for (;;) {
      if (cancel.stop_requested()) return false;
      if (looks_ended(pid_)) return true;
      if (wake.wait_for(lock, cancel, kFallbackPoll, [] { return false; }) || cancel.stop_requested()) return false;
    }
  }
  // The stop request wakes the poll through an eventfd.
  UniqueFd woken(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!woken) {
    // No eventfd: wake up now and then to look at the token.
    while (!cancel.stop_requested()) {
      if (readable(pidfd_.get(), int(kFallbackPoll.count()))) return true;
    }
    return false;
  }
  std::stop_callback wake(cancel, [fd = woken.get()] {
    const std::uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
  });
  pollfd watched[2] = {{pidfd_.get(), POLLIN, 0}, {woken.get(), POLLIN, 0}};
  for (;;) {
    const int answered = ::poll(watched, 2, -1);
    if (answered < 0 && errno == EINTR) continue;
    if (answered < 0) return !cancel.stop_requested();
    if (cancel.stop_requested()) return false;
    if (watched[0].revents != 0) return true;
  }
}

}  // namespace kestrimo::process
