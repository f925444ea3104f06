// Starts `/bin/sh -c <script>` through kestrimo::process::spawn, with the
// given directory as the script's $1, and then sleeps until it is killed.
// Usage: process_spawn_helper <script> <directory>

#include <unistd.h>

#include <cstdio>

#include "core/process/spawn.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  kestrimo::process::SpawnOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", argv[1], "sh", argv[2]};
  options.environment = kestrimo::process::Environment::inherited();
  auto child = kestrimo::process::spawn(std::move(options));
  if (!child) {
    std::fprintf(stderr, "spawn failed: %s\n", child.error().c_str());
    return 1;
  }
  for (;;) ::pause();
}
