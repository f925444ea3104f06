/*
 * Prepares and starts the packaged runtime. spawn_supervisor resolves four directories from the
 * path service, creates the data and log directories, removes an old ready file and checks the
 * packaged entries. It then opens the log for appending, writes a header, and spawns Node on
 * supervisor.mjs. The child gets the home directory as its working directory, the inherited
 * environment plus four variables naming its directories and ready file, and two duplicates of the
 * log as output and error. The steps run in this order and stop at the first failure.
 */
#include "managed_runtime/launch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/process/os_error.h"
#include "core/process/spawn.h"
#include "core/process/unique_fd.h"

namespace kestrimo::managed_runtime {
namespace {

using process::os_error_text;
using process::UniqueFd;

Status create_directory_tree(const std::filesystem::path& directory) {
  std::error_code error;
  // Created with 0777 reduced by the umask; an existing folder is fine.
  std::filesystem::create_directories(directory, error);
  if (error) return fail(error.message());
  return ok();
}

// A runtime from an earlier run may have left its ready file; the wait must
// never see it. unlink, not remove: a directory in its place is an error.
Status delete_stale_ready_file(const std::filesystem::path& ready_file) {
  // ENOENT means there was nothing to delete, which is the ordinary case.
  if (::unlink(ready_file.c_str()) != 0 && errno != ENOENT) return fail(os_error_text(errno));
  return ok();
}

// Only existence counts (metadata readable, symbolic links followed): a
// file's type and permissions are the runtime's affair.
Status check_packaged_entry(const std::filesystem::path& entry) {
  struct stat ignored;
  if (::stat(entry.c_str(), &ignored) != 0) {
    return fail("packaged desktop runtime is missing " + entry.string());
  }
  return ok();
}

Status write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // write may take fewer bytes than asked. The loop drops what was written and retries after
    // EINTR, so the whole text is written or an error is returned.
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  return ok();
}

Result<UniqueFd> duplicate(const UniqueFd& fd) {
  // The copy takes the lowest free descriptor and is close-on-exec like the original.
  UniqueFd copy(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!copy) return fail(os_error_text(errno));
  return copy;
}

}  // namespace

std::filesystem::path bundled_node_path(const std::filesystem::path& resource_root) {
  return resource_root / "runtime" / "node";
}

Result<SpawnedRuntime> spawn_supervisor(const shell::App& app) {
  const shell::PathService& paths = app.paths();
  auto resource_root = paths.resource_dir();
  if (!resource_root) return fail(resource_root.error());
  auto data_root = paths.app_data_dir();
  if (!data_root) return fail(data_root.error());
  auto log_directory = paths.app_log_dir();
  if (!log_directory) return fail(log_directory.error());
  auto home = paths.home_dir();
  if (!home) return fail(home.error());

  if (auto created = create_directory_tree(*data_root); !created) return fail(created.error());
  if (auto created = create_directory_tree(*log_directory); !created) {
    return fail(created.error());
  }

  // The same path is returned to the caller, so the wait watches exactly the file named to the
  // runtime.
  std::filesystem::path ready_file = *data_root / kReadyFileName;
  if (auto deleted = delete_stale_ready_file(ready_file); !deleted) return fail(deleted.error());

  const std::filesystem::path supervisor = *resource_root / "supervisor.mjs";
  const std::filesystem::path node = bundled_node_path(*resource_root);
  // Each of the four paths is checked in turn; the first missing one is named in the failure.
  for (const auto& entry : {node, supervisor, *resource_root / "pvk", *resource_root / "taskboard"}) {
    if (auto present = check_packaged_entry(entry); !present) return fail(present.error());
  }

  const std::filesystem::path log_path = *log_directory / kLogFileName;
  // O_APPEND keeps earlier runs' output, and each run's header marks where it begins; 0666 is
  // reduced by the umask.
  UniqueFd log(::open(log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!log) return fail(os_error_text(errno));
  // The pid is this shell's own, because the header is written before the runtime exists.
  const std::string header =
      "\n=== KESTRIMO desktop runtime start pid=" + std::to_string(::getpid()) + " ===\n";
  if (auto written = write_all(log.get(), header); !written) return fail(written.error());
  // The standard output and error options each take their own UniqueFd by move, so two separate
  // copies are made.
  auto output = duplicate(log);
  if (!output) return fail(output.error());
  auto error_output = duplicate(log);
  if (!error_output) return fail(error_output.error());

  process::SpawnOptions options;
  options.program = node;
  options.arguments = {supervisor.string()};
  options.working_directory = *home;
  options.environment = process::Environment::inherited();
  options.environment.set(kResourceRootVariable, resource_root->string());
  options.environment.set(kDataRootVariable, data_root->string());
  options.environment.set(kReadyFileVariable, ready_file.string());
  options.environment.set(kWorkingDirectoryVariable, home->string());
  options.standard_output = std::move(*output);
  options.standard_error = std::move(*error_output);

  auto child = process::spawn(std::move(options));
  if (!child) {
    // The failure text names the log path, where any output from the attempt would go.
    return fail("could not start the packaged desktop runtime; see " + log_path.string() + ": " +
                child.error());
  }
  // `log` closes here: the runtime holds the only handles on its log now.
  return SpawnedRuntime{std::move(*child), std::move(ready_file)};
}

}  // namespace kestrimo::managed_runtime
