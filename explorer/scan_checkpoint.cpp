/*
 * Decides from --resume and --checkpoint where a scan starts and where its state is saved, then
 * does the saving. resolve_scan_start gives a scan_start that is either ready to sweep or carries
 * a non-zero status and a reason. A resumed scan takes its settings and part from the file, after
 * a check that the command line does not contradict them; a new one creates its file at once. The
 * three save_checkpoint overloads all end in the one that takes bytes, which writes through the
 * file object held by the scan_start.
 */
#include "explorer/scan_checkpoint.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "explorer/checkpoint_names.hpp"
#include "io/checkpoint.hpp"
#include "io/error_line.hpp"

namespace vpscan {

namespace {

// Tells an option the user typed from one that merely has its default value; only typed ones may
// contradict a checkpoint.
bool given(const scan_options& options, const std::string& name) {
  return std::find(options.given.begin(), options.given.end(), name) != options.given.end();
}

// Whether the command line set axis `a`: named by an --axis, or by --points when no --axis names it.
bool axis_given(const scan_options& options, std::size_t a) {
  return options.axes_given[a] || given(options, "--points");
}

// The file's settings with those given on the command line in their place.
sweep_settings wanted_settings(const scan_options& options, const sweep_settings& file) {
  // Starting from the file's values means that an option left out can cause no mismatch. With only
  // --slots given, the axes, window, pairing and moment stay the file's, and the later comparison
  // can differ in the slots alone. A new setting that the comparison covers needs its line here,
  // or its option would be ignored on resuming.
  sweep_settings wanted = file;
  for (std::size_t a = 0; a < axis_count; ++a) {
    if (axis_given(options, a)) wanted.axes[a] = options.settings.axes[a];
  }
  if (given(options, "--vp-range")) wanted.vp_lo = options.settings.vp_lo, wanted.vp_hi = options.settings.vp_hi;
  if (given(options, "--slots")) wanted.slots = options.settings.slots;
  if (given(options, "--pairing")) wanted.crossed = options.settings.crossed;
  if (given(options, "--moment")) wanted.moment = options.settings.moment;
  return wanted;
}

// The mismatch as the command line words it, by the option the user gave that sets the field
// ("--points 40 against 30 in the checkpoint", "--axis a_0=0:1:100 against a_0=0:1:30 in the
// checkpoint").
std::string mismatch_text(const settings_mismatch& mismatch, const scan_options& options) {
  using part = settings_mismatch::part;
  const std::string against = mismatch.in_wanted + " against " + mismatch.in_file + " in the checkpoint";
  switch (mismatch.what) {
    case part::none:
      return {};
    case part::points:
      // The count per axis can also differ because of --axis, so --points is named only if it was
      // typed.
      if (given(options, "--points")) return "--points " + against;
      return "--axis: " + mismatch.in_wanted + " values per axis against " + mismatch.in_file + " in the checkpoint";
    case part::axis: {
      const std::string name = axis_names[mismatch.axis];
      const std::string values = name + "=" + mismatch.in_wanted + " against " + name + "=" + mismatch.in_file +
                                 " in the checkpoint";
      // An --axis for this axis wins over --points, as in axis_given. Without one the values came
      // from --points, and the message shows what that count made of the axis.
      if (options.axes_given[mismatch.axis]) return "--axis " + values;
      return "--points " + std::to_string(options.settings.axes[mismatch.axis].count) + " gives " + values;
    }
    case part::slots:
      return "--slots " + against;
    case part::vp_window:
      return "--vp-range " + against;
    case part::pairing:
      return "--pairing " + against;
    case part::moment:
      return "--moment " + against;
  }
  return {};
}

// A start that must not run: no path, no file, and a state that only fills the field, since
// run_scan_with leaves on the non-zero status before it sweeps anything.
scan_start refused(const sweep_settings& settings, int status, std::string error) {
  return scan_start{sweep_state(settings), "", nullptr, status, std::move(error)};
}

checkpoint_names names_of(const scan_options& options) {
  return {options.checkpoint_path, options.resume_path, options.output_path, options.plot_path};
}

std::string checkpoint_name(const scan_options& options) { return names_of(options).name(); }

std::string checkpoint_names_problem(const scan_options& options) {
  return vpscan::checkpoint_names_problem(names_of(options), "scan");
}

std::string existing_checkpoint_problem(const std::string& path, const sweep_settings& settings) {
  // The callback tells whether the existing file is a scan checkpoint that decodes and has exactly
  // these settings; bytes that fail to decode count as no match.
  return vpscan::existing_checkpoint_problem(path, "scan", [&](const std::vector<unsigned char>& bytes) {
    const checked<sweep_state> state = decode_checkpoint(bytes);
    return state.ok() && settings_difference(state->settings, settings).empty();
  });
}

scan_start resume(scan_options& options) {
  const std::string& path = options.resume_path;
  checked<checkpoint_file> file = checkpoint_file::open(path);
  if (!file.ok()) return refused(options.settings, 2, "cannot resume " + file.error());
  // The file's bytes are released once decoded: a resumed scan holds its state once, as its table.
  checked<sweep_state> decoded = decode_checkpoint(file->take_bytes());
  if (!decoded.ok()) return refused(options.settings, 2, "cannot resume " + path + ": " + decoded.error());
  sweep_state& state = *decoded;
  // The file's settings are compared with themselves overlaid by the typed options. If the file
  // has 30 values per axis and --points 40 was typed, the overlay has 40 and the scan is refused;
  // with nothing typed the two are equal.
  if (const std::string difference =
          mismatch_text(settings_difference(state.settings, wanted_settings(options, state.settings)), options);
      !difference.empty()) {
    return refused(options.settings, 2, "--resume " + path + ": " + difference);
  }
  // A whole part on the command line asks for nothing, so the file's part is taken silently. Any
  // other part must equal the file's, because the finished units recorded there belong to that
  // part.
  if (!options.part.whole() && options.part != state.part) {
    return refused(options.settings, 2,
                   "--resume " + path + ": --part " + part_text(options.part) + " against " +
                       (state.part.whole() ? std::string("the whole scan") : part_text(state.part)) + " in the checkpoint");
  }
  // Copied into the options before the state is moved from, so that later steps, such as the
  // listing and the plot, use the settings that were really swept.
  options.settings = state.settings;
  options.part = state.part;
  return scan_start{std::move(state), path, std::make_shared<checkpoint_file>(std::move(*file)), 0, ""};
}

}  // namespace

scan_start resolve_scan_start(scan_options& options) {
  // With neither option there is no file to claim: the scan starts empty, and the null checkpoint
  // makes every later save do nothing.
  if (checkpoint_name(options).empty()) return scan_start{sweep_state(options.settings, options.part), "", nullptr, 0, ""};
  if (const std::string problem = checkpoint_names_problem(options); !problem.empty()) {
    return refused(options.settings, 2, problem);
  }
  // The names have been checked against each other by now, so when --resume is given its path is
  // the one used, also for later saves.
  if (!options.resume_path.empty()) return resume(options);
  const std::string& path = options.checkpoint_path;
  struct stat info {};
  // What the name finally stands for, through its symlinks (a dangling one is written through).
  if (::stat(path.c_str(), &info) == 0) return refused(options.settings, 2, existing_checkpoint_problem(path, options.settings));
  const sweep_state empty(options.settings, options.part);
  // The empty state goes to disk before any sweeping, so the file can be resumed even if the scan
  // ends before its first timed save.
  checked<checkpoint_file> file = checkpoint_file::create(path, encode_checkpoint(empty));
  if (!file.ok()) {
    // Created a moment ago by another scan: refused as any existing file is.
    if (::stat(path.c_str(), &info) == 0) {
      return refused(options.settings, 2, existing_checkpoint_problem(path, options.settings));
    }
    // Status 1, unlike the refusals with 2: the request was valid but the file could not be made.
    return refused(options.settings, 1, "cannot write checkpoint " + file.error());
  }
  return scan_start{std::move(empty), path, std::make_shared<checkpoint_file>(std::move(*file)), 0, ""};
}

bool save_checkpoint(const scan_start& start, const std::vector<unsigned char>& bytes, std::ostream& err) {
  // No checkpoint counts as success, so callers need not ask first.
  if (!start.checkpoint) return true;
  const std::string error = start.checkpoint->save(bytes);
  if (error.empty()) return true;
  report_warning(err, "cannot write checkpoint " + error);
  return false;
}

bool save_checkpoint(const scan_start& start, const sweep_state& state, std::ostream& err) {
  return !start.checkpoint || save_checkpoint(start, encode_checkpoint(state), err);
}

bool save_checkpoint(const scan_start& start, sweep_job& job, std::uint64_t& saved_units, std::ostream& err) {
  if (!start.checkpoint) return true;
  // The state is encoded inside the callback, while the job lends its table, and the references
  // must not outlive it. The count is taken in the same call, so it matches the bytes; the file is
  // written afterwards from the bytes alone.
  const std::vector<unsigned char> bytes =
      job.use_state([&](const sweep_settings& settings, const scan_part& part, const unit_set& finished,
                        std::uint64_t out_of_range, const winner_table& winners) {
        saved_units = finished.count();
        return encode_checkpoint(settings, part, finished, out_of_range, winners);
      });
  return save_checkpoint(start, bytes, err);
}

}  // namespace vpscan
