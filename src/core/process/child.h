#pragma once
// A started child process: its process id and, once collected, how it ended.
// Plus the signal helpers used to end one.
//
// A Child is owned by exactly one holder and is moved, never copied. Letting
// it go neither signals nor collects the process: whoever owns the child
// decides when to end it (see managed_runtime's `stop`). Collecting is done
// with waitpid on this pid only, so other children of the process are never
// reaped by accident. A Child is used by one thread at a time.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/process/os_error.h"
#include "core/result.h"

namespace kestrimo::process {

// How a collected child ended, decoded from waitpid's status word.
class ExitStatus {
 public:
  explicit ExitStatus(int wait_status) : raw_(wait_status) {}

  bool exited() const;
  // The exit code; meaningful only when exited().
  int exit_code() const;
  bool signaled() const;
  // The signal that ended the child; meaningful only when signaled().
  int term_signal() const;
  int raw() const { return raw_; }

  // "exit code 3", "signal 15", for test diagnostics.
  std::string describe() const;

 private:
  int raw_;
};

class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}

  Child(Child&&) noexcept = default;
  Child& operator=(Child&&) noexcept = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Set once the child has been collected by try_wait or wait.
  const std::optional<ExitStatus>& status() const { return status_; }

  // Collects the child if it has ended, without blocking. nullopt while it
  // still runs; the OS error text when waitpid itself fails. Once collected,
  // answers the recorded status without asking the OS again.
  Result<std::optional<ExitStatus>> try_wait();
  // Blocks until the child has ended and collects it.
  Result<ExitStatus> wait();
  // Whether the child has ended, without collecting it (waitid with
  // WNOWAIT): until it is collected its pid, and the id of the process group
  // it led, cannot be taken by another process.
  Result<bool> ended_uncollected() const;

 private:
  pid_t pid_;
  std::optional<ExitStatus> status_;
};

// kill(2) to one process, and to every process of a process group.
Status send_signal(pid_t pid, int signal);
Status send_signal_to_group(pid_t group, int signal);

}  // namespace kestrimo::process
