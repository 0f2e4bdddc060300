#pragma once

// A file that appears at its path complete or not at all: written to a temporary file in the same
// folder and renamed over the target on commit. Until then an old file at the path stays unchanged.

#include <cstdio>
#include <string>

class atomic_file {
 public:
  // Creates the temporary file next to `path`. On failure ok() is false and error() says why.
  explicit atomic_file(std::string path);
  // Removes the temporary file unless commit() succeeded.
  ~atomic_file();
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;

  bool ok() const { return error_.empty(); }
  // The first failure, as "path: reason"; empty while all is well.
  const std::string& error() const { return error_; }
  // The open temporary file (null when creation failed).
  std::FILE* stream() const { return stream_; }
  // The temporary file's path, or empty when creation failed.
  const std::string& temporary_path() const { return temp_path_; }

  // Flushes, syncs and closes the temporary file, then renames it over the target. False (and the
  // target untouched) when any step or an earlier write failed.
  bool commit();

 private:
  void fail(const std::string& what, int error_number);

  std::string path_;
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
  std::string error_;
  bool committed_ = false;
};
