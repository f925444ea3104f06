#include "managed_runtime/wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>

#include "core/text/utf8.h"
#include "core/process/os_error.h"
#include "core/process/unique_fd.h"
#include "managed_runtime/descriptor.h"

namespace kestrimo::managed_runtime {
namespace {

using process::os_error_text;

// The whole file as UTF-8 text, or the OS's or the decoder's failure text.
Result<std::string> read_ready_file(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO put in the file's place from blocking the wait
  // forever; on a regular file it changes nothing.
  process::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) return fail(os_error_text(errno));
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  if (!text::is_valid_utf8(text)) return fail(std::string(kNotUtf8Message));
  return text;
}

Result<url::Url> attempt(const std::filesystem::path& ready_file) {
  auto text = read_ready_file(ready_file);
  if (!text) return fail(std::move(text.error()));
  return accept_descriptor(*text);
}

// Sleeps for `pause` unless a stop is requested first. True when it was.
bool cancelled_during(std::chrono::milliseconds pause, const std::stop_token& cancel) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  return wake.wait_for(lock, cancel, pause, [] { return false; }) || cancel.stop_requested();
}

}  // namespace

Result<url::Url> wait_for_runtime(const std::filesystem::path& ready_file,
                                  std::chrono::milliseconds deadline, std::stop_token cancel) {
  const auto give_up_at = std::chrono::steady_clock::now() + deadline;
  std::string last_failure(kNotPublishedMessage);
  for (;;) {
    if (cancel.stop_requested()) return fail(std::string(kWaitCancelledMessage));
    if (std::chrono::steady_clock::now() >= give_up_at) {
      return fail("local Agent runtime did not become ready within " +
                  std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                  " seconds: " + last_failure);
    }
    auto address = attempt(ready_file);
    if (address) return address;
    last_failure = std::move(address.error());
    if (cancelled_during(kReadyPollInterval, cancel)) return fail(std::string(kWaitCancelledMessage));
  }
}

}  // namespace kestrimo::managed_runtime
