#pragma once

// A regular file read whole into memory, as a checkpoint is.

#include <string>
#include <vector>

#include "io/checked.hpp"

namespace vpscan {

// Every byte of the regular file at `path`, or "path: reason" (a missing file and a folder included).
checked<std::vector<unsigned char>> read_whole_file(const std::string& path);

}  // namespace vpscan
