/*
 * Writes go to a temporary file beside the target, and commit renames it into place. The
 * constructor creates the file and lists its path in a process-wide table, from which a signal
 * handler removes whatever is still unfinished. commit or the destructor takes the path off the
 * list again. Failures are collected in error_, and one recorded before the rename stops it.
 */
#include "explorer/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  // With the default action restored, raising the signal again ends the process by that signal, so
  // its parent sees the true cause.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Installs the handlers on the first call only. Returns -1 when the path does not fit with its
// terminating null or every slot is taken; the file is then written as usual, but the handler does
// not know it.
int register_pending(const std::string& path) {
  static const bool installed = [] {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, remove_pending_and_reraise);
    return true;
  }();
  (void)installed;
  if (path.size() >= sizeof pending[0]) return -1;
  for (int i = 0; i < max_pending; ++i) {
    if (!pending_used[i]) {
      std::memcpy(pending[i], path.c_str(), path.size() + 1);
      // Set after the path is copied, as the handler reads only slots marked used.
      pending_used[i] = 1;
      return i;
    }
  }
  return -1;
}

void unregister_pending(const std::string& path) {
  for (int i = 0; i < max_pending; ++i) {
    if (pending_used[i] && path == pending[i]) pending_used[i] = 0;
  }
}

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

}  // namespace

atomic_file::atomic_file(std::string path) : path_(std::move(path)) {
  // For "out/a.txt" this gives "out/.a.txt.tmp-XXXXXX", whose last six characters mkstemp
  // replaces. Sharing the folder matters because rename cannot cross file systems.
  std::string pattern = folder_of(path_) + "/." + base_of(path_) + ".tmp-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    fail(path_, errno);
    return;
  }
  temp_path_ = buffer.data();
  register_pending(temp_path_);
  ::fchmod(
      fd, 0666 & ~[] {
        // mkstemp creates the file for its owner only, so the usual mode is set by hand: a mask of
        // 022 gives 0644. umask reports the mask only by replacing it, hence the second call to
        // put it back.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
      }());
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    fail(path_, errno);
    ::close(fd);
  }
}

atomic_file::~atomic_file() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_ && !temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    unregister_pending(temp_path_);
  }
}

void atomic_file::fail(const std::string& what, int error_number) {
  if (error_.empty()) error_ = what + ": " + std::strerror(error_number);
}

bool atomic_file::commit() {
  if (stream_ == nullptr) return false;
  if (std::ferror(stream_)) fail(path_, errno != 0 ? errno : EIO);
  if (std::fflush(stream_) != 0) fail(path_, errno);
  // EINVAL means that the file does not support syncing, which is no write failure.
  if (::fsync(::fileno(stream_)) != 0 && errno != EINVAL) fail(path_, errno);
  if (std::fclose(stream_) != 0) fail(path_, errno);
  // fclose gives up the stream even when it fails, so the destructor must not close it again.
  stream_ = nullptr;
  if (!ok()) return false;
  if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    fail(path_, errno);
    return false;
  }
  committed_ = true;
  // A signal arriving between the rename and this line unlinks a name that no longer exists, which
  // leaves the target alone.
  unregister_pending(temp_path_);
  return true;
}
