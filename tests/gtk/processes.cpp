/*
 * Finds this test process's descendants by walking every numeric /proc entry, keeping those whose
 * comm matches and whose parent chain, read from /proc/<pid>/stat, reaches this process.
 * namespace_of reads a process's /proc ns link.
 */
#include "processes.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kestrimo::gtk_test {

namespace fs = std::filesystem;

std::string command_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  // getline drops the trailing newline of comm; an unreadable file (process gone) leaves the name
  // empty.
  std::getline(in, name);
  return name;
}

pid_t parent_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  // close + 2 skips ") " and lands on the state field, so the parent is the second field read.
  std::istringstream rest(stat.substr(close + 2));
  char state = 0;
  pid_t parent = -1;
  // If reading fails, parent keeps -1, which ends the caller's ancestor walk.
  rest >> state >> parent;
  return parent;
}

std::vector<pid_t> descendants_named(std::string_view name) {
  const pid_t self = getpid();
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string file = entry.path().filename().string();
    // Skips entries such as "self" or "sys" that are not process ids.
    if (file.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(file.c_str());
    if (command_name(pid) != name) continue;
    // The walk stops at pid 1 or below, and also at -1 when a process has vanished mid-walk.
    for (pid_t ancestor = parent_of(pid); ancestor > 1; ancestor = parent_of(ancestor)) {
      if (ancestor == self) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::string namespace_of(pid_t pid, std::string_view kind) {
  std::error_code error;
  const auto target = fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + std::string(kind), error);
  // Any error, such as the process having ended, gives an empty string.
  return error ? "" : target.string();
}

}  // namespace kestrimo::gtk_test
