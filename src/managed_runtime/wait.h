#pragma once
// Waiting for the runtime to publish its ready file.
//
// Runs on the wait thread only; blocks it for up to the deadline; takes no
// lock and shares nothing with other threads. The file is read afresh at
// every attempt, without locking against the runtime's writes: a file caught
// half-written fails that attempt and is read again after the pause.

#include <chrono>
#include <filesystem>
#include <stop_token>
#include <string_view>

#include "core/result.h"
#include "core/url/url.h"

namespace kestrimo::managed_runtime {

inline constexpr std::chrono::seconds kReadyDeadline{120};
inline constexpr std::chrono::milliseconds kReadyPollInterval{100};
inline constexpr std::string_view kNotPublishedMessage =
    "runtime descriptor has not been published";
inline constexpr std::string_view kNotUtf8Message = "ready file is not valid UTF-8 text";
inline constexpr std::string_view kWaitCancelledMessage = "the wait for the runtime was cancelled";

// The accepted runtime address, or "local Agent runtime did not become ready
// within {deadline in whole seconds} seconds: {last failure}". Attempts are
// repeated every kReadyPollInterval; the deadline (monotonic clock) is
// checked only before an attempt, so a begun attempt always completes. The
// deadline is a parameter for tests; the shell always uses kReadyDeadline.
// A stop requested on `cancel` ends the wait before its next attempt, and
// cuts its pause short, with kWaitCancelledMessage.
Result<url::Url> wait_for_runtime(const std::filesystem::path& ready_file,
                                  std::chrono::milliseconds deadline = kReadyDeadline,
                                  std::stop_token cancel = {});

}  // namespace kestrimo::managed_runtime
