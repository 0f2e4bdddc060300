#include "explorer/scan_checkpoint.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "io/atomic_file.hpp"
#include "io/checkpoint.hpp"
#include "io/error_line.hpp"
#include "io/whole_file.hpp"

namespace vpscan {

namespace {

bool given(const scan_options& options, const std::string& name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// The file's settings with those given on the command line in their place.
sweep_settings wanted_settings(const scan_options& options, const sweep_settings& file) {
  sweep_settings wanted = file;
  if (given(options, "--points") || given(options, "--axis")) wanted.axes = options.settings.axes;
  if (given(options, "--vp-range")) wanted.vp_lo = options.settings.vp_lo, wanted.vp_hi = options.settings.vp_hi;
  if (given(options, "--slots")) wanted.slots = options.settings.slots;
  if (given(options, "--pairing")) wanted.crossed = options.settings.crossed;
  if (given(options, "--moment")) wanted.moment = options.settings.moment;
  return wanted;
}

// The mismatch as the command line words it, by the option that sets the field ("--points 40
// against 30 in the checkpoint").
std::string mismatch_text(const settings_mismatch& mismatch) {
  using part = settings_mismatch::part;
  if (mismatch.empty()) return {};
  // By settings_mismatch::part; an axis is named by itself.
  constexpr const char* options[] = {"", "--points", "", "--slots", "the vp window", "--pairing", "--moment"};
  static_assert(std::size(options) == static_cast<std::size_t>(part::moment) + 1);
  const std::string option = mismatch.what == part::axis ? std::string("the ") + axis_names[mismatch.axis] + " axis"
                                                         : options[static_cast<std::size_t>(mismatch.what)];
  return option + " " + mismatch.in_wanted + " against " + mismatch.in_file + " in the checkpoint";
}

scan_start refused(const sweep_settings& settings, int status, std::string error) {
  return scan_start{sweep_state(settings), "", status, std::move(error)};
}

scan_start resume(scan_options& options) {
  const std::string& path = options.resume_path;
  if (!options.checkpoint_path.empty() && options.checkpoint_path != path) {
    return refused(options.settings, 2, "--checkpoint: a resumed scan keeps checkpointing into " + path);
  }
  const checked<std::vector<unsigned char>> bytes = read_whole_file(path);
  if (!bytes.ok()) return refused(options.settings, 2, "cannot resume " + bytes.error());
  checked<sweep_state> decoded = decode_checkpoint(*bytes);
  if (!decoded.ok()) return refused(options.settings, 2, "cannot resume " + path + ": " + decoded.error());
  sweep_state& state = *decoded;
  if (const std::string difference =
          mismatch_text(settings_difference(state.settings, wanted_settings(options, state.settings)));
      !difference.empty()) {
    return refused(options.settings, 2, "--resume " + path + ": " + difference);
  }
  options.settings = state.settings;
  return scan_start{std::move(state), path, 0, ""};
}

}  // namespace

scan_start resolve_scan_start(scan_options& options) {
  if (!options.resume_path.empty()) return resume(options);
  scan_start start{sweep_state(options.settings), options.checkpoint_path, 0, ""};
  if (start.checkpoint_path.empty()) return start;
  struct stat info {};
  if (::lstat(start.checkpoint_path.c_str(), &info) == 0) {
    const checked<std::vector<unsigned char>> bytes = read_whole_file(start.checkpoint_path);
    const checked<sweep_state> state = bytes.ok() ? decode_checkpoint(*bytes) : failure{bytes.error()};
    if (state.ok() && settings_difference(state->settings, options.settings).empty()) {
      return refused(options.settings, 2,
                     "--checkpoint " + start.checkpoint_path + " holds a checkpoint of this scan: continue it with "
                     "--resume, or remove the file");
    }
    return refused(options.settings, 2, "--checkpoint " + start.checkpoint_path + " already exists; it is not overwritten");
  }
  if (const std::string error = write_file_atomically(start.checkpoint_path, encode_checkpoint(start.state));
      !error.empty()) {
    return refused(options.settings, 1, "cannot write checkpoint " + error);
  }
  return start;
}

bool save_checkpoint(const std::string& path, const sweep_state& state, std::ostream& err) {
  const std::string error = write_file_atomically(path, encode_checkpoint(state));
  if (error.empty()) return true;
  report_warning(err, "cannot write checkpoint " + error);
  return false;
}

}  // namespace vpscan
