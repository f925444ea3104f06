#include "core/process/unique_fd.h"

#include <unistd.h>

namespace kestrimo::process {

void UniqueFd::reset(int fd) {
  const int old = std::exchange(fd_, fd);
  // close() must not be retried on EINTR on Linux: the descriptor is gone
  // either way, and a retry could close one another thread just opened.
  if (old >= 0) ::close(old);
}

}  // namespace kestrimo::process
