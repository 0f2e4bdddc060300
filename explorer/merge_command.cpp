#include "explorer/merge_command.hpp"

#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "explorer/listing_outputs.hpp"
#include "explorer/scan_command.hpp"
#include "io/checkpoint.hpp"
#include "io/error_line.hpp"
#include "io/scan_listing.hpp"
#include "io/whole_file.hpp"

namespace vpscan {

namespace {

struct part_file {
  std::string path;
  sweep_state state;  // its winners already in the merge's table (an empty table here)
};

// "the a_0 axis 0:1:30 against 0:1:40", naming the field as a checkpoint's mismatch does.
std::string difference_text(const settings_mismatch& mismatch) {
  using part = settings_mismatch::part;
  std::string what;
  switch (mismatch.what) {
    case part::points: what = "--points"; break;
    case part::axis: what = std::string("the ") + axis_names[mismatch.axis] + " axis"; break;
    case part::slots: what = "--slots"; break;
    case part::vp_window: what = "the vp window"; break;
    case part::pairing: what = "--pairing"; break;
    case part::moment: what = "--moment"; break;
    case part::none: break;
  }
  return what + " " + mismatch.in_file + " against " + mismatch.in_wanted;
}

std::string part_name(const part_file& file) {
  return file.state.part.whole() ? "the whole scan" : "part " + part_text(file.state.part);
}

// Why the parts are not the whole scan exactly once, or empty.
std::string coverage_problem(const std::vector<part_file>& parts) {
  const part_file& first = parts.front();
  for (const part_file& file : parts) {
    if (const settings_mismatch mismatch = settings_difference(file.state.settings, first.state.settings);
        !mismatch.empty()) {
      return file.path + " is of another scan than " + first.path + ": " + difference_text(mismatch);
    }
    if (file.state.part.count != first.state.part.count) {
      return file.path + " is " + part_name(file) + ", " + first.path + " " + part_name(first) +
             ": parts of different splits";
    }
  }
  const std::uint32_t count = first.state.part.count;
  std::map<std::uint32_t, const part_file*> by_index;
  for (const part_file& file : parts) {
    const auto [at, fresh] = by_index.emplace(file.state.part.index, &file);
    // A part's finished units lie in its part (the decoder refuses any other), so parts of one
    // split given once each are disjoint.
    if (!fresh) return part_name(file) + " is given twice: " + at->second->path + " and " + file.path;
  }
  std::string missing, unfinished;
  for (std::uint32_t index = 0; index < count; ++index) {
    const auto at = by_index.find(index);
    if (at == by_index.end()) {
      missing += (missing.empty() ? "" : ", ") + part_text(scan_part{index, count});
      continue;
    }
    const sweep_state& state = at->second->state;
    if (state.complete()) continue;
    const std::uint64_t units = part_size(state.finished.size(), state.part);
    unfinished += (unfinished.empty() ? "" : ", ") + part_name(*at->second) + " (" + at->second->path + ", " +
                  std::to_string(units - state.finished.count()) + " of " + std::to_string(units) + " units to go)";
  }
  if (missing.empty() && unfinished.empty()) return {};
  std::string problem = "the parts do not cover the scan: ";
  if (!missing.empty()) problem += "missing part" + std::string(missing.find(',') == std::string::npos ? " " : "s ") + missing;
  if (!missing.empty() && !unfinished.empty()) problem += "; ";
  if (!unfinished.empty()) problem += "not finished: " + unfinished + " (continue with vpexplore scan --resume)";
  return problem;
}

}  // namespace

int run_merge(const merge_options& options, std::ostream& out, std::ostream& err) {
  listing_outputs outputs(options.output_path, "", err);
  if (outputs.status() != 0) return outputs.status();
  std::vector<part_file> parts;
  // Each part's winners go into one table as the part is read, so that the merge holds that table
  // and the part being read, not every part's; a part of another scan only waits for its refusal.
  std::optional<sweep_state> whole;
  for (const std::string& path : options.inputs) {
    const checked<std::vector<unsigned char>> bytes = read_whole_file(path);
    if (!bytes.ok()) {
      report_line(err, "cannot merge " + bytes.error());
      return 2;
    }
    // After the first part, each part's winners go into that table as they are read (a part of
    // another scan may hand over points of its own grid first, but it is refused, and no listing made).
    checked<sweep_state> state =
        !whole ? decode_checkpoint(*bytes)
               : decode_checkpoint(*bytes, [&whole](std::size_t k, double s, const grid_point& p) {
                   if (k < whole->winners.size()) whole->winners.offer(k, s, p);
                 });
    if (!state.ok()) {
      report_line(err, "cannot merge " + path + ": " + state.error());
      return 2;
    }
    if (!whole) {
      whole.emplace(state->settings);
      whole->winners = std::move(state->winners);
    }
    state->winners = winner_table(0);
    parts.push_back({path, std::move(*state)});
  }
  if (const std::string problem = coverage_problem(parts); !problem.empty()) {
    report_line(err, problem);
    return 2;
  }
  if (outputs.open(err) != 0) return outputs.status();
  const sweep_settings& settings = parts.front().state.settings;
  std::uint64_t out_of_range = 0;
  for (const part_file& file : parts) out_of_range += file.state.out_of_range;
  const sweep_result result = std::move(whole->winners).to_result(settings, out_of_range);
  report_out_of_range(err, result.out_of_range, settings, ::isatty(STDERR_FILENO) == 1);
  return outputs.write_listing(
      out, [&](std::ostream& stream) { return write_scan_listing(stream, options.format, settings, result); }, err);
}

}  // namespace vpscan
