// The standard descriptors held before anything is opened: each closed one is filled the other way
// round, so the next file opened takes a number above 2 and reads or writes on the held one fail
// with EBADF, as on a closed descriptor; open ones are left as they are.

#include "io/standard_descriptors.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

// In a child: closes the descriptors of `closed` (bit i for descriptor i), holds them, and exits 0
// when the checks pass, else with the number of the first one that failed.
int run_in_child(unsigned closed, const std::string& file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int original_error = ::fcntl(STDERR_FILENO, F_GETFL);
    for (int fd = 0; fd < 3; ++fd) {
      if (closed & (1u << fd)) ::close(fd);
    }
    hold_standard_descriptors();
    for (int fd = 0; fd < 3; ++fd) {
      if (::fcntl(fd, F_GETFD) == -1) ::_exit(10 + fd);
      if (!(closed & (1u << fd))) continue;
      char byte = 'x';
      const ssize_t done = fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, &byte, 1);
      if (done != -1 || errno != EBADF) ::_exit(20 + fd);
    }
    if (!(closed & 4u) && ::fcntl(STDERR_FILENO, F_GETFL) != original_error) ::_exit(30);
    const int next = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::_exit(next > 2 ? 0 : 40);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreHeldSoThatFilesGetHigherNumbers) {
  const scratch_folder folder;
  const std::string file = (folder.path() / "opened").string();
  for (const unsigned closed : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(closed);
    EXPECT_EQ(run_in_child(closed, file), 0);
  }
}

}  // namespace

}  // namespace vpscan
