#pragma once

// A test's own folder for the files it makes, and whole files read and written.

#include <filesystem>
#include <string>
#include <vector>

namespace vpscan {

// A fresh empty folder, removed with everything in it at the end of the test.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  const std::filesystem::path& path() const { return path_; }
  // File names in the folder, sorted.
  std::vector<std::string> names() const;

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

}  // namespace vpscan
