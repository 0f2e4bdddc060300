#include "io/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace vpscan {

namespace {

// A descriptor that fails every read (for standard input) or write (for standard output and
// error) with EBADF, or -1. /dev/null, else the root folder (its descriptor refuses writes too).
int placeholder(int fd) {
  const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  return opened >= 0 ? opened : ::open("/", O_RDONLY | O_DIRECTORY);
}

}  // namespace

void hold_standard_descriptors() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open(2) returns the lowest free number, which is `fd` once the lower ones are held.
    const int held = placeholder(fd);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace vpscan
