/*
 * Works out the resource, data, log, cache and home directories. Resources sit beside the
 * executable, whose path comes from /proc/self/exe; the other directories come from GLib, with the
 * identifier appended to all but home. Each one fails with a message rather than returning an
 * empty path.
 */
#include "shell/gtk/path_service.h"

#include <glib.h>

#include <system_error>

namespace kestrimo::shell::gtk {

namespace {

Result<std::filesystem::path> user_directory(const char* directory, const char* what) {
  // A null or empty directory fails, for example with "cannot determine the user's cache
  // directory".
  if (directory == nullptr || *directory == '\0') {
    return fail(std::string("cannot determine the user's ") + what + " directory");
  }
  return std::filesystem::path(directory);
}

}  // namespace

GtkPathService::GtkPathService(std::string_view identifier) : identifier_(identifier) {}

std::filesystem::path resource_dir_for(const std::filesystem::path& executable) {
  // For example, "/usr/bin/app" gives "/usr/bin/../lib/kestrimo", which normalises to
  // "/usr/lib/kestrimo".
  return (executable.parent_path() / ".." / "lib" / "kestrimo").lexically_normal();
}

Result<std::filesystem::path> GtkPathService::resource_dir() const {
  std::error_code error;
  // The link resolves to the binary's real path, so a symlinked launcher still finds the real
  // resources.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot locate the running executable: " + error.message());
  return resource_dir_for(executable);
}

Result<std::filesystem::path> GtkPathService::app_data_dir() const {
  auto base = user_directory(g_get_user_data_dir(), "data");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> GtkPathService::app_log_dir() const {
  auto base = user_directory(g_get_user_state_dir(), "state");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> GtkPathService::app_cache_dir() const {
  auto base = user_directory(g_get_user_cache_dir(), "cache");
  if (!base) return base;
  return *base / identifier_;
}

Result<std::filesystem::path> GtkPathService::home_dir() const {
  return user_directory(g_get_home_dir(), "home");
}

}  // namespace kestrimo::shell::gtk
