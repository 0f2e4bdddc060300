#pragma once

// Whole files read and written in one piece: a write goes to a temporary file in the same folder,
// is synced and renamed over the target, so a reader sees the old file or the new one, never a mix.

#include <string>
#include <vector>

namespace vpscan {

// Writes `bytes` to `path` atomically. Empty on success, else "path: reason"; the old file then
// stays as it was and no temporary file is left behind.
std::string write_file_atomically(const std::string& path, const std::vector<unsigned char>& bytes);

// The whole file, or "path: reason" in `error` (a missing file included).
std::vector<unsigned char> read_whole_file(const std::string& path, std::string& error);

}  // namespace vpscan
