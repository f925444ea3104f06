#include "display_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kestrimo::gtk_test {

namespace {

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "display session: %s\n", message.c_str());
  std::_Exit(2);
}

// Starts `argv` in a process group of its own with its output discarded
// (the helpers are chatty; their failures show as a failed start here) and
// `report_fd` (if any) left open for it; returns its pid.
pid_t start(const std::vector<std::string>& argv, int report_fd = -1) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    // The helpers go with the test process, even one that crashes or is
    // killed at its time limit.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (report_fd >= 0) fcntl(report_fd, F_SETFD, 0);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    setpgid(0, 0);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

// A pipe whose ends are closed in every child but the one that reports.
void make_pipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) die("pipe failed");
}

// One line from `fd`, waiting at most `timeout` (a helper that hangs
// without writing must not hang the test process with it).
std::string read_line(int fd, std::chrono::seconds timeout) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
    } else if (n == 0) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return line;
}

// A session bus that starts no services: the shell needs the bus only to be
// a single instance, and activating portals or the accessibility bus would
// only slow every test down.
std::string write_bus_config() {
  char path[] = "/tmp/kestrimo-gtk-test-bus-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) die("cannot write the bus configuration");
  const std::string config = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  const bool written = write(fd, config.data(), config.size()) == static_cast<ssize_t>(config.size());
  close(fd);
  if (!written) die("cannot write the bus configuration");
  return path;
}

bool window_manager_running() {
  FILE* pipe = popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
  if (pipe == nullptr) return false;
  char buffer[256] = {};
  const bool found = fgets(buffer, sizeof buffer, pipe) != nullptr &&
                     std::string(buffer).find("window id") != std::string::npos;
  pclose(pipe);
  return found;
}

class DisplaySession {
 public:
  DisplaySession() {
    int display_pipe[2];
    make_pipe(display_pipe);
    xvfb_ = start({"Xvfb", "-displayfd", std::to_string(display_pipe[1]), "-screen", "0",
                   "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                  display_pipe[1]);
    close(display_pipe[1]);
    const std::string display = read_line(display_pipe[0], std::chrono::seconds(30));
    close(display_pipe[0]);
    if (display.empty()) die("Xvfb did not start");
    setenv("DISPLAY", (":" + display).c_str(), 1);

    int bus_pipe[2];
    make_pipe(bus_pipe);
    const std::string bus_config = write_bus_config();
    dbus_ = start({"dbus-daemon", "--config-file=" + bus_config, "--nofork", "--nopidfile",
                   "--print-address=" + std::to_string(bus_pipe[1])},
                  bus_pipe[1]);
    close(bus_pipe[1]);
    const std::string address = read_line(bus_pipe[0], std::chrono::seconds(30));
    close(bus_pipe[0]);
    std::remove(bus_config.c_str());
    if (address.empty()) die("dbus-daemon did not start");
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    openbox_ = start({"openbox", "--sm-disable"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!window_manager_running()) {
      if (std::chrono::steady_clock::now() > deadline) die("openbox did not start");
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ~DisplaySession() {
    for (pid_t pid : {openbox_, dbus_, xvfb_}) {
      if (pid <= 0) continue;
      kill(-pid, SIGTERM);  // each runs in its own group, with its helpers
      waitpid(pid, nullptr, 0);
    }
  }

 private:
  pid_t xvfb_ = -1;
  pid_t dbus_ = -1;
  pid_t openbox_ = -1;
};

}  // namespace

void ensure_display_session() { static DisplaySession session; }

}  // namespace kestrimo::gtk_test
