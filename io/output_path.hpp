#pragma once

// What an output name stands for, decided before anything is written: standard output, one of this
// process's open descriptors (/dev/stdout and the other /proc/self/fd links), a file to replace
// atomically (absent or regular, symlinks followed to the file they finally name), or a device,
// FIFO, socket or terminal to write straight into.

#include <sys/stat.h>

#include <string>

#include "io/checked.hpp"

namespace vpscan {

struct output_path {
  enum class kind { standard_output, descriptor, replace, straight };
  kind what = kind::replace;
  std::string path;     // replace: the final file (may not exist yet); straight: the path to open
  int descriptor = -1;  // descriptor: the open descriptor the name refers to
  bool exists = false;  // replace: the final file exists
  struct stat info {};  // the final file's status when it exists
};

// Resolves `name` ("-": standard output). A folder, a symlink loop, a file the user may not write
// and an unreadable path give "name: reason"; a missing folder shows when the file is created.
checked<output_path> resolve_output(const std::string& name);

}  // namespace vpscan
