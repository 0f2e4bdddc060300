#include "io/atomic_file.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "io/output_path.hpp"
#include "io/path_parts.hpp"

namespace vpscan {

namespace {

// Temporary files of open streams, removed if the process is ended by a signal. The handler only
// reads this fixed array, so it stays async-signal-safe. An entry is 0 when free, else 1 + its
// temporary_use.
constexpr int max_pending = 8;
char pending[max_pending][4096];
volatile std::sig_atomic_t pending_used[max_pending];

void remove_pending(bool checkpoints_too) {
  for (int i = 0; i < max_pending; ++i) {
    const std::sig_atomic_t used = pending_used[i];
    if (used == 1 + static_cast<int>(temporary_use::output) ||
        (checkpoints_too && used == 1 + static_cast<int>(temporary_use::checkpoint))) {
      ::unlink(pending[i]);
    }
  }
}

void remove_pending_and_reraise(int signal_number) {
  remove_pending(true);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void register_pending(const std::string& path, temporary_use use) {
  catch_signals_for_temporaries();
  if (path.size() >= sizeof pending[0]) return;
  for (int i = 0; i < max_pending; ++i) {
    if (!pending_used[i]) {
      std::memcpy(pending[i], path.c_str(), path.size() + 1);
      pending_used[i] = 1 + static_cast<int>(use);
      return;
    }
  }
}

void unregister_pending(const std::string& path) {
  for (int i = 0; i < max_pending; ++i) {
    if (pending_used[i] && path == pending[i]) pending_used[i] = 0;
  }
}

std::string reason(const std::string& name, int error_number) { return name + ": " + std::strerror(error_number); }

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// A new temporary in the folder of `final_path`, with the mode (and, where the process may, the
// owner and group) of `existing`, or a new file's mode when there is none. Its descriptor, or -1 with
// errno set; `temp` receives its path.
int create_temporary(const std::string& final_path, const struct stat* existing, std::string& temp) {
  // A short name of its own: a temporary derived from the target's name could be too long for the folder.
  temp = folder_of(final_path) + "/.vpx-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    temp.clear();
    return -1;
  }
  if (existing != nullptr) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    const bool owner_kept = ::fchown(fd, existing->st_uid, existing->st_gid) == 0;
    if (!owner_kept && ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // Neither could be kept: the file becomes the process's own, as a new file would.
    }
    mode_t mode = existing->st_mode & 07777;
    if (!owner_kept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    ::fchmod(fd, mode);
  } else {
    ::fchmod(fd, 0666 & ~current_umask());  // as a file created by open(2) would be
  }
  return fd;
}

// Renames the synced, closed temporary over `final_path` (only where nothing exists, unless
// `replace_existing`) and syncs the folder, so that the rename itself reaches the disk. 0 or the
// errno of the rename.
int put_in_place(const std::string& temp, const std::string& final_path, bool replace_existing = true) {
  if (replace_existing) {
    if (std::rename(temp.c_str(), final_path.c_str()) != 0) return errno;
  } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final_path.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: link(2) fails with EEXIST as exclusively.
    if (::link(temp.c_str(), final_path.c_str()) != 0) return errno;
    ::unlink(temp.c_str());
  }
  if (const int folder = ::open(folder_of(final_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
}

// A connected stream socket to the listening socket at `path`, or -1 with errno set.
int connect_socket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// The descriptor to write a straight output into, or -1 with errno set.
int open_straight(const output_path& target) {
  switch (target.what) {
    case output_path::kind::standard_output:
      return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    case output_path::kind::descriptor:
      return ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
    case output_path::kind::straight: {
      const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENXIO && S_ISSOCK(target.info.st_mode)) return connect_socket(target.path);
      return fd;
    }
    case output_path::kind::replace:
      break;
  }
  errno = EINVAL;
  return -1;
}

}  // namespace

void catch_signals_for_temporaries() {
  static const bool installed = [] {
    // A signal the process was started with ignored (nohup) stays ignored.
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
      std::signal(s, remove_pending_and_reraise);
    }
    return true;
  }();
  (void)installed;
}

void remove_output_temporaries() { remove_pending(false); }

checked<atomic_file> atomic_file::open(const std::string& name, temporary_use use) {
  const checked<output_path> target = resolve_output(name);
  if (!target.ok()) return failure{target.error()};
  atomic_file file(name);
  int fd = -1;
  if (target->what == output_path::kind::replace) {
    fd = create_temporary(target->path, target->exists ? &target->info : nullptr, file.temp_path_);
    if (fd < 0) return failure{reason(name, errno)};
    file.final_path_ = target->path;
    register_pending(file.temp_path_, use);
  } else {
    fd = open_straight(*target);
    if (fd < 0) return failure{reason(name, errno)};
  }
  file.stream_ = ::fdopen(fd, "wb");
  if (file.stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    return failure{reason(name, error)};  // the destructor removes the temporary
  }
  return file;
}

atomic_file::atomic_file(atomic_file&& other) noexcept
    : name_(std::move(other.name_)),
      final_path_(std::move(other.final_path_)),
      temp_path_(std::move(other.temp_path_)),
      stream_(other.stream_),
      committed_(other.committed_) {
  other.stream_ = nullptr;
  other.temp_path_.clear();
}

atomic_file::~atomic_file() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_ && !temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    unregister_pending(temp_path_);
  }
}

std::string atomic_file::commit() { return finish(true); }

std::string atomic_file::commit_as_new() { return finish(false); }

std::string atomic_file::finish(bool replace_existing) {
  if (stream_ == nullptr) return reason(name_, EBADF);
  int error = 0;
  const auto note = [&](int error_number) {
    if (error == 0) error = error_number;
  };
  if (std::ferror(stream_)) note(errno != 0 ? errno : EIO);
  if (std::fflush(stream_) != 0) note(errno);
  if (!temp_path_.empty() && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) note(errno);
  if (std::fclose(stream_) != 0) note(errno);
  stream_ = nullptr;
  if (error == 0 && !temp_path_.empty()) error = put_in_place(temp_path_, final_path_, replace_existing);
  if (error != 0) return reason(name_, error);
  committed_ = true;
  unregister_pending(temp_path_);
  return "";
}

bool replaceable_file(const std::string& path) {
  const checked<output_path> target = resolve_output(path);
  return !target.ok() || target->what == output_path::kind::replace;
}

std::string write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes) {
  // Checked first: atomic_file writes straight into a FIFO or a device, and opening a FIFO blocks.
  if (!replaceable_file(path)) return path + ": not a regular file";
  checked<atomic_file> file = atomic_file::open(path, temporary_use::checkpoint);
  if (!file.ok()) return file.error();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
  return file->commit();
}

}  // namespace vpscan
