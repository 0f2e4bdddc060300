#include "explorer/scan_command.hpp"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "driver/fast_sweep.hpp"
#include "explorer/export_csv.hpp"
#include "explorer/export_json.hpp"
#include "explorer/export_tsv.hpp"
#include "explorer/output_file.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/error_line.hpp"
#include "explorer/same_file.hpp"
#include "explorer/progress_bar.hpp"
#include "explorer/scan_names.hpp"
#include "explorer/stdio_stream.hpp"

namespace {

bool show_progress(progress_mode mode) {
  if (mode == progress_mode::automatic) return ::isatty(STDERR_FILENO) == 1;
  return mode == progress_mode::always;
}

sweep_result sweep_with_progress(const scan_options& options) {
  const unsigned threads = options.threads != 0 ? options.threads : available_threads();
  const auto& axes = options.settings.axes;
  const std::uint64_t units = std::uint64_t{axes[axis_a_0].count} * axes[axis_b_0].count;
  std::atomic<std::uint64_t> units_done{0};
  std::optional<progress_bar> bar;
  if (show_progress(options.progress)) {
    bar.emplace(stderr, units_done, units,
                static_cast<double>(axes[axis_beta_0].count) * static_cast<double>(axes[axis_beta_1].count) *
                    static_cast<double>(axes[axis_gamma_0].count));
  }
  const auto start = std::chrono::steady_clock::now();
  sweep_result result = parallel_sweep(options.settings, threads, &units_done);
  if (bar) {
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    std::vector<std::uint32_t> counts;
    for (const auto& axis : axes) counts.push_back(axis.count);
    bar->stop(sweep_summary(counts, wall.count(), threads));
  }
  return result;
}

// Writes the chosen format. Returns 0, or the errno of the first failed write.
int export_result(std::ostream& out, const scan_options& options, const sweep_result& result) {
  switch (options.format) {
    case output_format::csv:
      return export_csv(out, result);
    case output_format::json:
      return export_json(out, options.settings, result);
    case output_format::tsv:
      break;
  }
  return export_tsv(out, result);
}

// The --plot picture of a finished scan; its legend is the output file's name, else "scan".
int plot_scan(const scan_options& options, const sweep_result& result, output_file& picture, std::ostream& err) {
  std::string legend = options.output_path == "-" ? "" : std::filesystem::path(options.output_path).filename().string();
  if (legend.empty()) legend = "scan";
  const curve frontier = curve_of_table(result.table, legend, scan_description(options.settings));
  return plot_curves({frontier}, picture_target{options.plot_path}, picture, err);
}

}  // namespace

void warn_out_of_range(std::ostream& err, std::uint64_t out_of_range, std::size_t slots, moment_mode moment) {
  if (out_of_range == 0) return;
  err << "vpexplore: warning: " << out_of_range << (out_of_range == 1 ? " point" : " points") << " had vp outside the "
      << slots << " slots and were not stored"
      << (moment == moment_mode::strict
              ? ": the strict moment is ill-conditioned where a and b are close, so on fine grids its vp and s "
                "are wrong and so is this listing; --moment accurate avoids it"
              : "")
      << '\n'
      << std::flush;
}

void report_out_of_range(std::ostream& err, std::uint64_t out_of_range, const sweep_settings& settings, bool terminal) {
  if (default_vp_window(settings)) {
    warn_out_of_range(err, out_of_range, settings.slots, settings.moment);
    return;
  }
  if (out_of_range == 0 || !terminal) return;
  err << "vpexplore: " << out_of_range << " points had vp outside the window " << number_text(settings.vp_lo) << ":"
      << number_text(settings.vp_hi) << " and were not stored" << '\n'
      << std::flush;
}

unsigned available_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? hardware : 1;
}

int run_scan(const scan_options& options, std::ostream& out, std::ostream& err) {
  const bool to_standard_output = options.output_path.empty() || options.output_path == "-";
  const bool with_plot = !options.plot_path.empty();
  if (with_plot) {
    if (const std::string problem = check_picture_target(picture_target{options.plot_path}); !problem.empty()) {
      report_line(err, problem);
      return 2;
    }
    const named_file listing = to_standard_output ? named_file{"standard output", "-"}
                                                  : named_file{"-o " + options.output_path, options.output_path};
    if (const std::string problem =
            same_file_problem({listing, {"--plot " + options.plot_path, options.plot_path}}, {});
        !problem.empty()) {
      report_line(err, problem);
      return 2;
    }
  }
  // The outputs are opened before the sweep, so that an unwritable path fails at once, not after it.
  std::optional<output_file> file, picture;
  if (!to_standard_output) {
    file.emplace(options.output_path);
    if (!file->ok()) return report_write_failure(err, file->error());
  }
  if (with_plot) {
    picture.emplace(options.plot_path);
    if (!picture->ok()) return report_write_failure(err, picture->error());
  }
  const sweep_result result = sweep_with_progress(options);
  report_out_of_range(err, result.out_of_range, options.settings, ::isatty(STDERR_FILENO) == 1);
  if (!file) {
    if (const int error = export_result(out, options, result); error != 0) {
      report_line(err, std::string("write error: ") + std::strerror(error));
      return 1;
    }
  } else {
    stdio_ostream stream(file->stream());
    const int error = export_result(stream, options, result);
    if (error != 0 || !file->commit()) {
      return report_write_failure(err, file->ok() ? options.output_path + ": " + std::strerror(error) : file->error());
    }
  }
  return with_plot ? plot_scan(options, result, *picture, err) : 0;
}
