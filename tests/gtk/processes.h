#pragma once
// The test process's descendants as /proc shows them: the WebKit processes
// (which the web sandbox starts through bubblewrap) and their namespaces.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kestrimo::gtk_test {

// Descendants of this process whose command name (/proc/<pid>/comm) is
// `name`, at any depth.
std::vector<pid_t> descendants_named(std::string_view name);
// The parent of `pid`, or -1.
pid_t parent_of(pid_t pid);
// The command name of `pid`, or "".
std::string command_name(pid_t pid);
// The namespace `kind` ("pid", "mnt", "net", ...) of `pid`, as the kernel
// names it ("pid:[4026531836]"), or "".
std::string namespace_of(pid_t pid, std::string_view kind);

// WebKitGTK's web content process (its command name, cut to 15 bytes).
inline constexpr std::string_view kWebProcess = "WebKitWebProces";

}  // namespace kestrimo::gtk_test
