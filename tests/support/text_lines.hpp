#pragma once

// Text cut into its lines, for comparing outputs line by line.

#include <sstream>
#include <string>
#include <vector>

namespace vpscan {

// The lines of `text`, without their newlines; a last line without one counts too.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace vpscan
