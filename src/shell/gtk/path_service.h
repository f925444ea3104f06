#pragma once
// Where KESTRIMO finds its resources and keeps per-user data and logs on
// Linux:
// - resources: <directory of the running executable>/../lib/kestrimo, the
//   same layout in the build tree (build/dist) and in an installed prefix;
//   found through /proc/self/exe, so a symbolic link to the binary resolves
//   to the real install;
// - data: $XDG_DATA_HOME/<identifier> (default ~/.local/share/<identifier>);
// - logs: $XDG_STATE_HOME/<identifier> (default ~/.local/state/<identifier>),
//   since XDG keeps logs in the state home;
// - cache: $XDG_CACHE_HOME/<identifier> (default ~/.cache/<identifier>);
// - home: $HOME, or the password database's entry when it is unset.
// The XDG directories are read through GLib, which reads the environment once
// per process. Thread-safe.

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace kestrimo::shell::gtk {

class GtkPathService final : public PathService {
 public:
  explicit GtkPathService(std::string_view identifier);

  Result<std::filesystem::path> resource_dir() const override;
  Result<std::filesystem::path> app_data_dir() const override;
  Result<std::filesystem::path> app_log_dir() const override;
  Result<std::filesystem::path> app_cache_dir() const override;
  Result<std::filesystem::path> home_dir() const override;

 private:
  std::string identifier_;
};

// <directory of `executable`>/../lib/kestrimo, normalised.
std::filesystem::path resource_dir_for(const std::filesystem::path& executable);

}  // namespace kestrimo::shell::gtk
