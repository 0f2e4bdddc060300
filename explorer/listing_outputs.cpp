/*
 * Settles where a command's listing and picture go before its work starts, then carries the
 * listing there. The constructor checks the names, open opens the files, and write_listing writes
 * and commits, in that order. status_ hands a refusal from one step to the next.
 */
#include "explorer/listing_outputs.hpp"

#include "explorer/plot_command.hpp"
#include "io/error_line.hpp"
#include "io/same_file.hpp"
#include "io/stdio_stream.hpp"

namespace vpscan {

listing_outputs::listing_outputs(const std::string& output_path, const std::string& plot_path, std::ostream& err)
    : output_path_(output_path), plot_path_(plot_path) {
  const bool to_standard_output = output_path.empty() || output_path == "-";
  if (!plot_path.empty()) {
    if (const std::string problem = check_picture_target(picture_target{plot_path}); !problem.empty()) {
      report_line(err, problem);
      status_ = 2;
      // Stops here so that a single line is reported even if the names clash too.
      return;
    }
    const named_file listing =
        to_standard_output ? named_file{"standard output", "-"} : named_file{"-o " + output_path, output_path};
    if (const std::string problem = same_file_problem({listing, {"--plot " + plot_path, plot_path}}, {});
        !problem.empty()) {
      report_line(err, problem);
      status_ = 2;
    }
  }
}

int listing_outputs::open(std::ostream& err) {
  // After a refusal in the constructor no file is opened.
  if (status_ != 0) return status_;
  if (!output_path_.empty() && output_path_ != "-") {
    checked<atomic_file> file = atomic_file::open(output_path_);
    if (!file.ok()) return status_ = report_write_failure(err, file.error());
    file_.emplace(std::move(*file));
  }
  if (!plot_path_.empty()) {
    checked<atomic_file> picture = atomic_file::open(plot_path_);
    if (!picture.ok()) return status_ = report_write_failure(err, picture.error());
    picture_.emplace(std::move(*picture));
  }
  return 0;
}

int listing_outputs::write_listing(std::ostream& out, const std::function<std::string(std::ostream&)>& write,
                                   std::ostream& err) {
  // No file means the listing goes to out, so open must have returned 0 first; otherwise a listing
  // meant for a file would land there.
  if (!file_) {
    if (const std::string error = write(out); !error.empty()) {
      report_line(err, "write error: " + error);
      return 1;
    }
    return 0;
  }
  stdio_ostream stream(file_->stream());
  if (const std::string error = write(stream); !error.empty()) {
    return report_write_failure(err, output_path_ + ": " + error);
  }
  // The commit comes last, after a write that reported no error. The picture is not committed
  // here.
  if (const std::string problem = file_->commit(); !problem.empty()) return report_write_failure(err, problem);
  return 0;
}

}  // namespace vpscan
