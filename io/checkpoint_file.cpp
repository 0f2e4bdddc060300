#include "io/checkpoint_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "io/atomic_file.hpp"
#include "io/output_path.hpp"
#include "io/whole_file.hpp"

namespace vpscan {

namespace {

failure failed(const std::string& name, int error_number) { return {name + ": " + std::strerror(error_number)}; }

std::string in_use(std::string_view run) { return ": in use by a running " + std::string(run); }

// Takes the lock on `fd` without waiting: 0, else the errno. A file system that keeps no locks (an
// NFS mount whose lock manager is gone, FUSE without locks) counts as taken: the checkpoint is then
// used as before locks, unguarded, rather than refused.
int take_lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const int error = errno;
  return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS ? 0 : error;
}

// Writes `bytes` into a new temporary of `name` (atomic_file: the target's mode and owner) and locks
// it before it is put in place, over the old file or, `as_new`, only where none exists. The locked
// descriptor, or -1 with `error` set; no temporary is left either way.
int write_locked(const std::string& name, const std::vector<unsigned char>& bytes, bool as_new, std::string& error) {
  if (!replaceable_file(name)) {
    error = name + ": not a regular file";
    return -1;
  }
  checked<atomic_file> file = atomic_file::open(name, temporary_use::checkpoint);
  if (!file.ok()) {
    error = file.error();
    return -1;
  }
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
  // A second descriptor of the same open file keeps the lock once commit() has closed the stream.
  const int lock = ::fcntl(::fileno(file->stream()), F_DUPFD_CLOEXEC, 0);
  if (const int problem = lock < 0 ? errno : take_lock(lock); problem != 0) {
    error = failed(name, problem).reason;
    if (lock >= 0) ::close(lock);
    return -1;
  }
  error = as_new ? file->commit_as_new() : file->commit();
  if (!error.empty()) {
    ::close(lock);
    return -1;
  }
  return lock;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

checked<checkpoint_file> checkpoint_file::create(const std::string& name, const std::vector<unsigned char>& bytes) {
  std::string error;
  const int lock = write_locked(name, bytes, true, error);
  if (lock < 0) return failure{error};
  return checkpoint_file(name, lock);
}

checked<checkpoint_file> checkpoint_file::open(const std::string& name, std::string_view run) {
  const checked<output_path> target = resolve_output(name);
  if (!target.ok()) return failure{target.error()};
  if (target->what != output_path::kind::replace) return failure{name + ": not a regular file"};
  if (!target->exists) return failed(name, ENOENT);
  // A save of another run may rename a new file over the name between the open and the lock: the
  // lock then holds the old file, and the name is opened again (to find the new one locked).
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int fd = ::open(target->path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(name, errno);
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return failure{name + ": not a regular file"};
    }
    if (const int error = take_lock(fd); error != 0) {
      ::close(fd);
      if (error == EWOULDBLOCK) return failure{name + in_use(run)};
      return failed(name, error);
    }
    if (::stat(target->path.c_str(), &named) == 0 && same_inode(held, named)) {
      checkpoint_file file(name, fd);
      checked<std::vector<unsigned char>> bytes = read_open_file(fd, name);
      if (!bytes.ok()) return failure{bytes.error()};
      file.bytes_ = std::move(*bytes);
      return file;
    }
    ::close(fd);
  }
  return failure{name + in_use(run)};
}

checkpoint_file::checkpoint_file(checkpoint_file&& other) noexcept
    : name_(std::move(other.name_)), lock_(std::exchange(other.lock_, -1)), bytes_(std::move(other.bytes_)) {}

checkpoint_file::~checkpoint_file() {
  if (lock_ >= 0) ::close(lock_);
}

std::string checkpoint_file::save(const std::vector<unsigned char>& bytes) {
  std::string error;
  const int lock = write_locked(name_, bytes, false, error);
  if (lock < 0) return error;
  // The new file is locked and in place: the old one's lock may go.
  ::close(std::exchange(lock_, lock));
  return "";
}

bool checkpoint_in_use(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool held = false;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // a shared lock taken by the test goes with the descriptor
  return held;
}

}  // namespace vpscan
