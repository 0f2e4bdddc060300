#pragma once

// Files that appear complete or not at all. The new contents go to a temporary of its own short
// name (".vpx-XXXXXX", so that a long target name still fits) in the target's folder, take an
// existing target's permission bits (and owner and group where the process may), are synced, and
// are renamed over the target; the folder is synced after, so the rename reaches the disk too. A
// failure leaves the old file as it was and no temporary behind.
//
// Two forms on that one replacement: atomic_file, a stream for an output named on the command line
// (-o, --plot, a checkpoint's saves), and write_file_atomically, whole bytes.

#include <cstdio>
#include <string>
#include <vector>

#include "io/checked.hpp"

namespace vpscan {

// What a temporary file holds: an output's contents (-o, --plot), which a stopped run never commits,
// or a checkpoint being saved, which a stop lets finish.
enum class temporary_use { output, checkpoint };

class atomic_file {
 public:
  // Opens the output named `name` before any work, so that a name that cannot be written fails at
  // once: a file (absent or regular, through any symlinks) is replaced on commit(); a device, FIFO,
  // socket, terminal or open descriptor (/dev/stdout) is written straight into; "-" is standard
  // output. The reason reads "name: reason". A temporary is removed if a signal ends the process
  // (SIGINT, SIGTERM, SIGHUP), and an output's by remove_output_temporaries too.
  static checked<atomic_file> open(const std::string& name, temporary_use use = temporary_use::output);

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
  // As commit(), but the file is put in place only where nothing exists yet (an exclusive create,
  // renameat2 with RENAME_NOREPLACE): "name: File exists" when something does.
  std::string commit_as_new();

 private:
  explicit atomic_file(const std::string& name) : name_(name) {}
  std::string finish(bool replace_existing);

  std::string name_;
  std::string final_path_;  // the file the temporary replaces
  std::string temp_path_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

// Writes `bytes` over the file at `path` as atomic_file replaces it (symlinks followed to the file
// they name, which keeps its mode and owner). Refuses a target that is not a regular file (or
// absent): "path: not a regular file". Empty on success, else "path: reason".
std::string write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes);

// Puts in place the handlers that remove the temporaries when SIGINT, SIGTERM or SIGHUP ends the
// process, as the first open does; a run that catches those signals itself calls it before, so
// that no later open puts them over its own.
void catch_signals_for_temporaries();

// Removes at once the temporary file of every output (temporary_use::output) not committed yet, for a
// run that is stopping and will never commit them; async-signal-safe, so a signal handler may call
// it. Their objects stay valid (a commit then fails).
void remove_output_temporaries();

// Whether `path`, after its symlinks, is a regular file or nothing: what write_file_atomically replaces.
bool replaceable_file(const std::string& path);

}  // namespace vpscan
