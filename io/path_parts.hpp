#pragma once

// The two parts of a path split at its last '/', as the output and checkpoint code name files.

#include <string>
#include <string_view>

namespace vpscan {

// The folder part of `path`: "." when it has no '/', "/" for a name in the root.
std::string folder_of(std::string_view path);

// The last component of `path`: everything after its last '/' (empty when it ends in '/').
std::string base_of(std::string_view path);

}  // namespace vpscan
