/*
 * Makes a uniquely named folder under the system's temporary directory, lists its entries, and
 * deletes it with its contents when the object is destroyed. The two free functions move whole
 * files as raw bytes.
 */
#include "tests/support/scratch_folder.hpp"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vpscan {

scratch_folder::scratch_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vpexplore-test-XXXXXX").string();
  // mkdtemp overwrites the XXXXXX in place, so path_ can be set only after it succeeds.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

scratch_folder::~scratch_folder() {
  // The error_code overload reports a failed removal here instead of throwing from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> scratch_folder::names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace vpscan
