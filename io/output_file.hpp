#pragma once

// An output named on the command line, opened before any work so that a name that cannot be
// written fails at once. A file (absent or regular, through any symlinks) appears complete or not at
// all: it is written to a temporary of its own short name in the file's folder and renamed over it
// on commit, keeping an existing file's permission bits (and owner and group where the process may).
// A device, FIFO, socket, terminal or open descriptor (/dev/stdout) is written straight into, and
// "-" is standard output.

#include <cstdio>
#include <string>

#include "io/output_path.hpp"

namespace vpscan {

class output_file {
 public:
  // Opens the output named `name`. On failure ok() is false and error() says why.
  explicit output_file(const std::string& name);
  // Removes the temporary file unless commit() succeeded.
  ~output_file();
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  bool ok() const { return error_.empty(); }
  // The first failure, as "name: reason"; empty while all is well.
  const std::string& error() const { return error_; }
  // The open stream (null when opening failed).
  std::FILE* stream() const { return stream_; }
  // The temporary file's path while a file is being replaced, else empty.
  const std::string& temporary_path() const { return temp_path_; }

  // Flushes and closes; a replaced file is synced and renamed over the target. False (an old file
  // untouched) when any step or an earlier write failed.
  bool commit();

 private:
  void fail(int error_number);
  void open_replacement(const output_path& target);
  void open_straight(const output_path& target);

  std::string name_;
  std::string final_path_;  // the file the temporary replaces
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
  std::string error_;
  bool committed_ = false;
};

}  // namespace vpscan
