/*
 * Loads a file by path or by descriptor; the path form only opens and closes, leaving the type
 * check and the reading to read_open_file. Either way the caller gets the bytes or a reason, never
 * a partial result.
 */
#include "io/whole_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vpscan {

namespace {

failure failed(const std::string& path, int error_number) { return {path + ": " + std::strerror(error_number)}; }

}  // namespace

checked<std::vector<unsigned char>> read_whole_file(const std::string& path) {
  // O_NONBLOCK: opening a FIFO would wait for a writer; the type is checked before any read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return failed(path, errno);
  checked<std::vector<unsigned char>> bytes = read_open_file(fd, path);
  ::close(fd);
  return bytes;
}

checked<std::vector<unsigned char>> read_open_file(int fd, const std::string& name) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(name, errno);
  if (S_ISDIR(info.st_mode)) return failed(name, EISDIR);
  if (!S_ISREG(info.st_mode)) return failure{name + ": not a regular file"};
  std::vector<unsigned char> bytes;
  unsigned char buffer[1 << 16];
  // Each pread starts at this offset, which advances by the bytes actually got, so a short read
  // just continues. An interrupted call is repeated at the same offset, and only 0 means the end.
  for (off_t at = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failed(name, errno);
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    at += got;
  }
  return bytes;
}

}  // namespace vpscan
