#pragma once

// Shared pieces of the vpexplore tests: running the binary, a scratch folder, and reading the
// csv and json outputs back into numbers.

#include <bit>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_state.hpp"
#include "tests/child_process.hpp"

namespace vpscan {

// Runs the built vpexplore with the given arguments (in place of options.arguments).
child_result vpexplore(const std::vector<std::string>& args, child_options options = {});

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

// The checkpoint at `path`, or nothing while it is missing or unreadable.
std::optional<sweep_state> checkpoint_at(const std::filesystem::path& path);
// Waits until the checkpoint at `path` records at least one finished unit; false after 20 s.
bool wait_for_progress(const std::filesystem::path& path);

// One row of a scan output: the slot and the ten numbers in listing order (vp, s, a_0, ..., gamma_1).
struct scan_row {
  std::uint64_t slot = 0;
  std::vector<double> values;
};

std::vector<scan_row> parse_csv(const std::string& text);  // skips the header line
std::vector<scan_row> parse_json_rows(const std::string& text);
// The "name": value pairs of a flat JSON object (values as text), in order of appearance.
std::vector<std::pair<std::string, std::string>> parse_flat_json(const std::string& text);

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace vpscan
