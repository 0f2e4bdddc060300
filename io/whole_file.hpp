#pragma once

// A regular file read whole into memory, as a checkpoint is.

#include <string>
#include <vector>

#include "io/checked.hpp"

namespace vpscan {

// Every byte of the regular file at `path`, or "path: reason" (a missing file and a folder included;
// "path: not a regular file" for a FIFO, device or socket, refused without waiting on it).
checked<std::vector<unsigned char>> read_whole_file(const std::string& path);

// Every byte of the open regular file `fd` from its start (its offset untouched), or "name: reason".
checked<std::vector<unsigned char>> read_open_file(int fd, const std::string& name);

}  // namespace vpscan
