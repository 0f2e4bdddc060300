#pragma once

// A checkpoint file held by one run for as long as it lives. The run takes an exclusive lock
// (flock) on the file when it starts and keeps it, so that a second run naming the same file is
// refused while the first is alive, and the lock ends with the process however it ends. Saves
// replace the file as atomic_file replaces an output (symlinks followed, mode and owner kept, the
// file, then the rename, then the folder synced), and the lock goes with them: each new file is
// locked before it is renamed into place, so the name never stands for an unlocked file while the
// run holds it, and no lock file of its own is ever left behind. On a file system that keeps no
// locks the claim is not exclusive (and not refused).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/checked.hpp"

namespace vpscan {

class checkpoint_file {
 public:
  // Creates the checkpoint `name` holding `bytes` and claims it, only where nothing exists yet (at
  // the end of its symlinks): "name: File exists" when something does, even one created a moment
  // ago by another run; else "name: reason".
  static checked<checkpoint_file> create(const std::string& name, const std::vector<unsigned char>& bytes);
  // Claims the existing checkpoint `name` (a regular file, through symlinks) and reads it: "name:
  // in use by a running scan" (`run` names what runs: "scan", "search") while another run holds it,
  // "name: not a regular file", or another "name: reason".
  static checked<checkpoint_file> open(const std::string& name, std::string_view run = "scan");

  checkpoint_file(checkpoint_file&& other) noexcept;
  checkpoint_file& operator=(checkpoint_file&&) = delete;
  checkpoint_file(const checkpoint_file&) = delete;
  checkpoint_file& operator=(const checkpoint_file&) = delete;
  // Releases the claim.
  ~checkpoint_file();

  // The bytes open() read; empty after create() or take_bytes().
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  // Hands over the bytes open() read, so that a run holds them no longer than it needs them.
  std::vector<unsigned char> take_bytes() { return std::move(bytes_); }

  // Replaces the file with `bytes`, keeping the claim. Empty on success, else "name: reason", the
  // old file and the claim on it untouched.
  std::string save(const std::vector<unsigned char>& bytes);

 private:
  checkpoint_file(std::string name, int lock) : name_(std::move(name)), lock_(lock) {}
  std::string name_;
  int lock_ = -1;  // an open descriptor of the file in place, holding the lock
  std::vector<unsigned char> bytes_;
};

// Whether another process holds the claim on the file `name`.
bool checkpoint_in_use(const std::string& name);

}  // namespace vpscan
