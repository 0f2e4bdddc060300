#pragma once

// Shared pieces of the vpexplore tests: running the binary, watching its checkpoint, and reading
// the csv and json outputs back into numbers.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sweep/sweep_state.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

// Runs the built vpexplore with the given arguments (in place of options.arguments).
child_result vpexplore(const std::vector<std::string>& args, child_options options = {});

// `args` followed by `more`.
inline std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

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

}  // namespace vpscan
