/*
 * Replaces a file by way of a synced temporary and a rename, and reads a regular file whole. Both
 * functions work on raw descriptors and report problems as text naming the caller's path, never
 * the temporary's.
 */
#include "io/durable_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vpscan {

namespace {

// "out.csv" gives ".", "/out.csv" gives "/" and "a/b/out.csv" gives "a/b".
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string failure(const std::string& path, int error_number) { return path + ": " + std::strerror(error_number); }

// Writes every byte to fd, retrying after interrupted or short writes. 0 or an errno.
int write_all(int fd, const unsigned char* data, std::size_t size) {
  // If 10 bytes are asked for and 4 are taken, the next call starts at byte 4 with 6 left.
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return 0;
}

}  // namespace

std::string write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes) {
  const std::string folder = folder_of(path);
  // The temporary shares the target's folder because rename cannot cross file systems. mkstemp
  // overwrites the X's in place, so temp then holds the real name.
  std::string temp = folder + "/." + base_of(path) + ".tmp-XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return failure(path, errno);
  // umask can only be read by setting it, so it is put back at once. The mode needs widening
  // because mkstemp creates the file as 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);  // as a file created by open(2) would be
  int error = write_all(fd, bytes.data(), bytes.size());
  // The data must be on disk before the rename, or a crash could leave the name on an incomplete
  // file. `error` keeps the first failure, and close runs regardless.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return failure(path, error);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return "";
}

std::vector<unsigned char> read_whole_file(const std::string& path, std::string& error) {
  std::vector<unsigned char> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = failure(path, errno);
    return bytes;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = failure(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    ::close(fd);
    return bytes;
  }
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The bytes read so far are still returned, so callers must judge by `error`, which is left
      // untouched on success.
      error = failure(path, errno);
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

}  // namespace vpscan
