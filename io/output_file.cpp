#include "io/output_file.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace vpscan {

namespace {

// Temporary files still open, removed if the process is ended by a signal. The handler only reads
// this fixed array, so it stays async-signal-safe.
constexpr int max_pending = 8;
char pending[max_pending][4096];
volatile std::sig_atomic_t pending_used[max_pending];

void remove_pending_and_reraise(int signal_number) {
  for (int i = 0; i < max_pending; ++i) {
    if (pending_used[i]) ::unlink(pending[i]);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void register_pending(const std::string& path) {
  static const bool installed = [] {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, remove_pending_and_reraise);
    return true;
  }();
  (void)installed;
  if (path.size() >= sizeof pending[0]) return;
  for (int i = 0; i < max_pending; ++i) {
    if (!pending_used[i]) {
      std::memcpy(pending[i], path.c_str(), path.size() + 1);
      pending_used[i] = 1;
      return;
    }
  }
}

void unregister_pending(const std::string& path) {
  for (int i = 0; i < max_pending; ++i) {
    if (pending_used[i] && path == pending[i]) pending_used[i] = 0;
  }
}

mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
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

}  // namespace

output_file::output_file(const std::string& name) : name_(name) {
  const output_path target = resolve_output(name);
  if (!target.error.empty()) {
    error_ = target.error;
    return;
  }
  if (target.what == output_path::kind::replace) {
    open_replacement(target);
  } else {
    open_straight(target);
  }
}

void output_file::open_replacement(const output_path& target) {
  // A short name of its own: a temporary derived from the target's name could be too long for the folder.
  std::string pattern = folder_of(target.path) + "/.vpx-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);
  temp_path_ = buffer.data();
  final_path_ = target.path;
  register_pending(temp_path_);
  if (target.exists) {
    // The owner first: a change of owner clears the set-user-ID and set-group-ID bits.
    const bool owner_kept = ::fchown(fd, target.info.st_uid, target.info.st_gid) == 0;
    if (!owner_kept && ::fchown(fd, static_cast<uid_t>(-1), target.info.st_gid) != 0) {
      // Neither could be kept: the file becomes the process's own, as a new file would.
    }
    mode_t mode = target.info.st_mode & 07777;
    if (!owner_kept) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    ::fchmod(fd, mode);
  } else {
    ::fchmod(fd, 0666 & ~current_umask());
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    fail(errno);
    ::close(fd);
  }
}

void output_file::open_straight(const output_path& target) {
  int fd = -1;
  switch (target.what) {
    case output_path::kind::standard_output:
      fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
      break;
    case output_path::kind::descriptor:
      fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
      break;
    case output_path::kind::straight:
      fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENXIO && S_ISSOCK(target.info.st_mode)) fd = connect_socket(target.path);
      break;
    case output_path::kind::replace:
      break;
  }
  if (fd < 0) return fail(errno);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    fail(errno);
    ::close(fd);
  }
}

output_file::~output_file() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_ && !temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    unregister_pending(temp_path_);
  }
}

void output_file::fail(int error_number) {
  if (error_.empty()) error_ = name_ + ": " + std::strerror(error_number);
}

bool output_file::commit() {
  if (stream_ == nullptr) return false;
  if (std::ferror(stream_)) fail(errno != 0 ? errno : EIO);
  if (std::fflush(stream_) != 0) fail(errno);
  if (!temp_path_.empty() && ::fsync(::fileno(stream_)) != 0 && errno != EINVAL) fail(errno);
  if (std::fclose(stream_) != 0) fail(errno);
  stream_ = nullptr;
  if (!ok()) return false;
  if (temp_path_.empty()) return committed_ = true;
  if (std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  committed_ = true;
  unregister_pending(temp_path_);
  // The rename itself reaches the disk with the folder.
  if (const int folder = ::open(folder_of(final_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace vpscan
