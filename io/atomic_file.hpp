#pragma once

// Files that appear complete or not at all. The new contents go to a temporary of its own short
// name (".vpx-XXXXXX", so that a long target name still fits) in the target's folder, take an
// existing target's permission bits (and owner and group where the process may), are synced, and
// are renamed over the target; the folder is synced after, so the rename reaches the disk too. A
// failure leaves the old file as it was and no temporary behind.
//
// Two forms on that one replacement: atomic_file, a stream for an output named on the command line
// (-o, --plot), and write_file_atomically, whole bytes (a checkpoint).

#include <cstdio>
#include <string>
#include <vector>

#include "io/checked.hpp"

namespace vpscan {

class atomic_file {
 public:
  // Opens the output named `name` before any work, so that a name that cannot be written fails at
  // once: a file (absent or regular, through any symlinks) is replaced on commit(); a device, FIFO,
  // socket, terminal or open descriptor (/dev/stdout) is written straight into; "-" is standard
  // output. The reason reads "name: reason".
  static checked<atomic_file> open(const std::string& name);

  atomic_file(atomic_file&& other) noexcept;
  atomic_file& operator=(atomic_file&&) = delete;
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;
  // Removes the temporary file unless commit() succeeded.
  ~atomic_file();

  // The open stream, until commit().
  std::FILE* stream() const { return stream_; }
  // The temporary file's path while a file is being replaced, else empty.
  const std::string& temporary_path() const { return temp_path_; }

  // Flushes and closes; a replaced file is synced and renamed over the target. Empty on success,
  // else "name: reason" of the first failure (an earlier failed write included), the old file untouched.
  std::string commit();

 private:
  explicit atomic_file(const std::string& name) : name_(name) {}

  std::string name_;
  std::string final_path_;  // the file the temporary replaces
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Writes `bytes` over the file at `path` (a symlink there is replaced, not followed). Empty on
// success, else "path: reason".
std::string write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace vpscan
