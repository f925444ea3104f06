// Waiting for the ready file: files the test writes itself for the refusals,
// and real runtimes for what changes over time.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stop_token>
#include <string>

#include "managed_runtime/launch.h"
#include "managed_runtime/wait.h"
#include "tests/managed_runtime/runtime_fixture.h"

namespace kestrimo::managed_runtime {
namespace {

using namespace std::chrono_literals;
using kestrimo::testing::TempDir;
using kestrimo::testing::write_file;
using testing::RuntimeTest;

// The seconds in the text are the deadline in whole seconds, rounded down: the 300 ms and 200 ms
// waits below expect 0, and the 1 s wait expects 1.
std::string timeout_text(int seconds, const std::string& last_failure) {
  return "local Agent runtime did not become ready within " + std::to_string(seconds) +
         " seconds: " + last_failure;
}

TEST(Wait, ReturnsTheAcceptedAddressInItsNormalisedForm) {
  TempDir directory;
  const auto ready = directory / "desktop-runtime-ready.json";
  // Blank lines and spaces around the JSON, an upper-case scheme and an extra "pid" field are all
  // accepted; href() then gives the lower-case scheme with a trailing slash.
  write_file(ready, " \n{\"pid\": 42, \"url\": \"HTTP://127.0.0.1:4000\", \"version\": 1}\n ");
  auto address = wait_for_runtime(ready, 1s);
  ASSERT_TRUE(address) << address.error();
  EXPECT_EQ(address->href(), "http://127.0.0.1:4000/");
}

TEST(Wait, WithoutAnyAttemptReportsThatNothingWasPublished) {
  TempDir directory;
  // With a zero deadline no read is tried, so the last failure is the "not published" text instead
  // of an OS error.
  auto address = wait_for_runtime(directory / "desktop-runtime-ready.json", 0ms);
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error(), timeout_text(0, "runtime descriptor has not been published"));
}

TEST(Wait, ACancelledWaitMakesNoAttempt) {
  TempDir directory;
  const auto ready = directory / "desktop-runtime-ready.json";
  write_file(ready, R"({"version": 1, "url": "http://127.0.0.1:4000"})");
  std::stop_source exiting;
  // The stop is requested before the call. A valid file is already in place, so the cancel message
  // shows that the wait returns before reading it.
  exiting.request_stop();
  auto address = wait_for_runtime(ready, 1s, exiting.get_token());
  ASSERT_FALSE(address) << address->href();
  EXPECT_EQ(address.error(), kWaitCancelledMessage);
}

TEST(Wait, ACancellationEndsAWaitThatWouldLastTheFullDeadline) {
  TempDir directory;
  std::stop_source exiting;
  // The lambda captures `directory` and `exiting` by reference. This holds because the future from
  // std::async blocks in its destructor, and `waiting` is destroyed before both, even when an
  // assertion returns early.
  auto waiting = std::async(std::launch::async, [&] {
    return wait_for_runtime(directory / "desktop-runtime-ready.json", kReadyDeadline, exiting.get_token());
  });
  // The stop may land before or after the wait thread begins; either way the result must be the
  // cancel message.
  exiting.request_stop();
  // Far sooner than the 120-second deadline.
  ASSERT_EQ(waiting.wait_for(60s), std::future_status::ready);
  auto address = waiting.get();
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error(), kWaitCancelledMessage);
}

// `last_failure` is the text expected after the timeout prefix, so it names the final refusal seen
// before the deadline.
struct RefusalCase {
  const char* name;
  // The file's content; nullptr for "no file".
  const char* content;
  const char* last_failure;
  // Names the case in test listings instead of dumping its bytes.
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }
};

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal is retried until the deadline, and the last one ends the
// timeout text.
TEST_P(Refusal, IsRetriedUntilTheDeadlineAndEndsTheTimeoutText) {
  TempDir directory;
  const auto ready = directory / "desktop-runtime-ready.json";
  // With no content no file is written, and the wait's failure is the OS's missing-file text.
  if (GetParam().content != nullptr) write_file(ready, GetParam().content);
  const auto started = std::chrono::steady_clock::now();
  // A 300 ms deadline shows as 0 seconds in the text. The elapsed-time check shows that a refusal
  // does not end the wait early.
  auto address = wait_for_runtime(ready, 300ms);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(address) << address->href();
  EXPECT_EQ(address.error(), timeout_text(0, GetParam().last_failure));
  EXPECT_GE(waited, 300ms);
}

constexpr const char* kRefusedUrl = "desktop runtime descriptor must name an app-managed loopback URL";

// The name generator turns each case into a test name such as
// Cases/Refusal.IsRetriedUntilTheDeadlineAndEndsTheTimeoutText/Port80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"NoFile", nullptr, "No such file or directory"},
        RefusalCase{"NotUtf8", "{\"version\": 1, \"url\": \"http://127.0.0.1:4000/\xff\"}",
                    "ready file is not valid UTF-8 text"},
        RefusalCase{"Version2", R"({"version": 2, "url": "http://127.0.0.1:4000/"})",
                    "unsupported desktop runtime descriptor version 2"},
        RefusalCase{"Https", R"({"version": 1, "url": "https://127.0.0.1:4000/"})", kRefusedUrl},
        RefusalCase{"Localhost", R"({"version": 1, "url": "http://localhost:4000/"})", kRefusedUrl},
        RefusalCase{"Ipv6Loopback", R"({"version": 1, "url": "http://[::1]:4000/"})", kRefusedUrl},
        RefusalCase{"NoPort", R"({"version": 1, "url": "http://127.0.0.1/"})", kRefusedUrl},
        RefusalCase{"Port80", R"({"version": 1, "url": "http://127.0.0.1:80/"})", kRefusedUrl},
        RefusalCase{"UserName", R"({"version": 1, "url": "http://agent@127.0.0.1:4000/"})",
                    kRefusedUrl},
        RefusalCase{"Password", R"({"version": 1, "url": "http://:secret@127.0.0.1:4000/"})",
                    kRefusedUrl}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wait, ADirectoryInPlaceOfTheFileGivesTheOsText) {
  TempDir directory;
  const auto ready = directory / "desktop-runtime-ready.json";
  // A directory at the ready path makes the read fail with the OS's "Is a directory" text, and
  // this is retried like any other refusal.
  std::filesystem::create_directory(ready);
  auto address = wait_for_runtime(ready, 200ms);
  ASSERT_FALSE(address);
  EXPECT_EQ(address.error(), timeout_text(0, "Is a directory"));
}

// Here the ready file is written by real supervisor scripts, so the waits depend on their timing.
class WaitForRuntime : public RuntimeTest {
 protected:
  // Launches the given fixture and waits for it with `deadline`.
  Result<url::Url> launch_and_wait(const std::string& fixture_name,
                                   std::chrono::milliseconds deadline) {
    use_supervisor(fixture_name);
    auto spawned = spawn_supervisor(app());
    // A spawn failure is returned as the same kind of error, so the test's message shows "launch
    // failed: …".
    if (!spawned) return fail("launch failed: " + spawned.error());
    adopt(std::move(spawned->child));
    // The clock starts after the spawn, so waited() measures only wait_for_runtime.
    started_ = std::chrono::steady_clock::now();
    return wait_for_runtime(spawned->ready_file, deadline);
  }
  std::chrono::steady_clock::duration waited() const {
    return std::chrono::steady_clock::now() - started_;
  }

  std::chrono::steady_clock::time_point started_;
};

// The 1 s deadline shows as "1 seconds", and the last failure is the missing-file text.
TEST_F(WaitForRuntime, ARuntimeThatNeverPublishesTimesOutWithTheMissingFileText) {
  auto address = launch_and_wait("never_ready.sh", 1s);
  ASSERT_FALSE(address) << address->href();
  EXPECT_EQ(address.error(), timeout_text(1, "No such file or directory"));
  EXPECT_GE(waited(), 1s);
}

TEST_F(WaitForRuntime, AVersion2FileReplacedByAVersion1FileIsAcceptedOnceReplaced) {
  auto address = launch_and_wait("version_2_then_1.sh", 30s);
  ASSERT_TRUE(address) << address.error();
  // The version-2 file named /v2: it was not taken.
  EXPECT_EQ(address->href(), "http://127.0.0.1:4567/v1");
  // This lower bound relies on the script keeping the version-2 file for at least 300 ms before it
  // writes the version-1 file.
  EXPECT_GE(waited(), 300ms);
}

// A partly written file fails to parse and is read again on a later attempt, not reported at once.
TEST_F(WaitForRuntime, AHalfWrittenFileIsReadAgainUntilComplete) {
  auto address = launch_and_wait("half_written_then_complete.sh", 30s);
  ASSERT_TRUE(address) << address.error();
  EXPECT_EQ(address->href(), "http://127.0.0.1:4568/complete");
  EXPECT_GE(waited(), 300ms);
}

}  // namespace
}  // namespace kestrimo::managed_runtime
