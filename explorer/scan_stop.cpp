/*
 * Builds the command line that carries a stopped scan on, and hands it with the scan's counts to
 * report_stopped_run, which writes the message.
 */
#include "explorer/scan_stop.hpp"

#include "explorer/shell_word.hpp"
#include "explorer/stop_report.hpp"
#include "io/curve.hpp"

namespace vpscan {

// `program` goes in unquoted because it may be several words; the checkpoint path is quoted as
// one.
std::string resume_command(const scan_options& options, const std::string& checkpoint, std::string_view program) {
  std::string command = std::string(program) + " scan --resume " + shell_word(checkpoint);
  const auto add = [&command](std::string_view option, const std::string& value) {
    command += ' ';
    command += option;
    command += ' ';
    command += shell_word(value);
  };
  // An output of "-" is standard output, the same as no -o, so both add nothing.
  if (!options.output_path.empty() && options.output_path != "-") add("-o", options.output_path);
  if (options.format != listing_format::tsv) add("--format", listing_format_name(options.format));
  if (!options.plot_path.empty()) add("--plot", options.plot_path);
  if (options.threads != 0) add("--threads", std::to_string(options.threads));
  if (options.progress != progress_mode::automatic) add("--progress", progress_mode_name(options.progress));
  if (!options.progress_every.empty()) add("--progress-every", options.progress_every);
  // Compared with a default-constructed scan_options, so a changed default needs no edit here.
  if (options.checkpoint_every != scan_options{}.checkpoint_every)
    add("--checkpoint-every", number_text(options.checkpoint_every));
  return command;
}

void report_stopped_scan(std::ostream& err, const scan_options& options, const std::string& checkpoint,
                         std::uint64_t units_done, std::uint64_t units, bool saved, std::string_view program) {
  report_stopped_run(err, "scan", units_done, units, "unit", checkpoint, saved, resume_command(options, checkpoint, program));
}

}  // namespace vpscan
