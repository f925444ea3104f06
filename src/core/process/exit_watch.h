#pragma once
// Learning that a child process has ended without collecting it, so that
// whoever owns its Child still collects it and reads its status.
//
// The watch is a pidfd (Linux 5.3 and later), which becomes readable when the
// process ends; a waiting thread sleeps in poll(2) on it. Where the kernel
// has none, the watch looks every kFallbackPoll with waitid(WNOWAIT), which
// does not collect either. Open the watch while the child has not been
// collected yet (its pid cannot be reused before that); from then on it is
// safe to collect the child on another thread while one waits here.
//
// One thread at a time per watch; moved, never copied.

#include <sys/types.h>

#include <chrono>
#include <stop_token>

#include "core/process/unique_fd.h"

namespace kestrimo::process {

class ExitWatch {
 public:
  static constexpr std::chrono::milliseconds kFallbackPoll{100};

  enum class Mode { Best, Polling };
  // Polling only for tests: the shell always takes the best there is.
  explicit ExitWatch(pid_t pid, Mode mode = Mode::Best);

  pid_t pid() const { return pid_; }
  // Whether the kernel gave a pidfd (otherwise the watch polls).
  bool event_driven() const { return pidfd_.valid(); }

  // Blocks until the process has ended (true) or a stop is requested on
  // `cancel` (false, also when both hold). A process that cannot be watched
  // at all (not a child, collected already) counts as ended.
  bool wait(std::stop_token cancel);
  // The same without blocking: has it ended by now?
  bool ended();

 private:
  pid_t pid_;
  UniqueFd pidfd_;
};

}  // namespace kestrimo::process
