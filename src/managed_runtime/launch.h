#pragma once
// Launching the packaged runtime: the directories it is given, the packaged
// files it needs, its log and its environment.
//
// Resource layout checked before every launch (resource root from the path
// service): runtime/node (the Node executable), supervisor.mjs (its only
// argument), and the folders pvk and taskboard, which must exist.
//
// Main thread only (called by `start`). That matters beyond GTK: the
// runtime's parent-death signal is tied to the thread that spawned it, and
// only the main thread lives as long as the shell.

#include <filesystem>
#include <string_view>

#include "core/process/child.h"
#include "core/result.h"
#include "shell/shell.h"

namespace kestrimo::managed_runtime {

// In the data root; the runtime writes it when it is ready.
inline constexpr std::string_view kReadyFileName = "desktop-runtime-ready.json";
// In the log directory; receives the runtime's standard output and error.
inline constexpr std::string_view kLogFileName = "desktop-runtime.log";

// The variables the runtime reads to find its directories.
inline constexpr std::string_view kResourceRootVariable = "KESTRIMO_DESKTOP_RESOURCE_ROOT";
inline constexpr std::string_view kDataRootVariable = "KESTRIMO_DESKTOP_DATA_ROOT";
inline constexpr std::string_view kReadyFileVariable = "KESTRIMO_DESKTOP_READY_FILE";
inline constexpr std::string_view kWorkingDirectoryVariable = "KESTRIMO_DESKTOP_WORKING_DIRECTORY";

// resource_root/runtime/node
std::filesystem::path bundled_node_path(const std::filesystem::path& resource_root);

struct SpawnedRuntime {
  process::Child child;
  std::filesystem::path ready_file;
};

// Resolves the directories, creates the data root and log directory,
// deletes a stale ready file, checks the packaged entries, appends a start
// header to the runtime log and spawns Node on supervisor.mjs in a new
// process group with the log as both output streams. The first failure ends
// it with its text (the path service's, the OS's, "packaged desktop runtime
// is missing …" or "could not start the packaged desktop runtime; see …").
// Whatever was created or deleted before a failure stays so.
Result<SpawnedRuntime> spawn_supervisor(const shell::App& app);

}  // namespace kestrimo::managed_runtime
