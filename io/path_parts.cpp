/*
 * Splits a path at its last '/' purely as text, without asking the file system: "a/b/c" gives
 * "a/b" and "c".
 */
#include "io/path_parts.hpp"

namespace vpscan {

std::string folder_of(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string base_of(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace vpscan
