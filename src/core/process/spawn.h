#pragma once
// Starting a child process (fork + exec) the way KESTRIMO runs its packaged
// runtime.
//
// The child gets:
// - `program` run as given (no PATH search), with argv[0] = `program` and
//   then `arguments`;
// - `working_directory` as its current directory (unchanged when empty);
// - exactly `environment`;
// - standard input from /dev/null, standard output and standard error from
//   the two given descriptors (the caller's own streams when one is empty);
// - a new process group whose id is the child's pid, so the child and
//   everything it starts can be signalled together;
// - an empty signal mask and default signal dispositions, so a signal the
//   caller blocks or ignores still reaches the child's program;
// - the Linux parent-death signal SIGTERM (prctl PR_SET_PDEATHSIG): if the
//   caller dies without stopping the child, the child is asked to end.
//   The kernel sends it when the *thread* that called `spawn` ends, not the
//   process; KESTRIMO spawns from the main thread, which lives as long as the
//   process, so both coincide. A caller that spawns from a short-lived thread
//   would see the child signalled when that thread ends.
//
// `spawn` returns only after the exec has succeeded or failed: a failure to
// change directory, redirect or exec is reported back from the child over a
// close-on-exec pipe and comes back as the OS error text ("Permission
// denied"), with the failed child already collected. On success the process
// group exists already.
//
// Thread-safety: may be called while other threads run. Every descriptor
// spawn opens is close-on-exec, the child does only async-signal-safe work
// between fork and exec (all argument arrays are built before the fork), and
// no descriptor besides the three standard streams reaches the program unless
// the caller left one open without close-on-exec.

#include <filesystem>
#include <string>
#include <vector>

#include "core/process/child.h"
#include "core/process/environment.h"
#include "core/process/unique_fd.h"
#include "core/result.h"

namespace kestrimo::process {

struct SpawnOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path working_directory;
  Environment environment;
  // Handed to the child; the caller's copies are closed when spawn returns.
  UniqueFd standard_output;
  UniqueFd standard_error;
};

// The started child, or the OS error text of the step that failed.
Result<Child> spawn(SpawnOptions options);

}  // namespace kestrimo::process
