/*
 * Registers command-line options on a CLI11 command, each bound to a string of the caller's. The
 * checks run while the command line is parsed, and what passes is kept as text for the caller to
 * convert. An option that is not given leaves its string alone, so defaults belong to the caller.
 * CLI11 writes through the references later, so each string must outlive the parse.
 */
#include "explorer/shared_options.hpp"

#include "explorer/grid_options.hpp"
#include "explorer/option_checks.hpp"
#include "explorer/progress_options.hpp"
#include "sweep/grid_limits.hpp"

namespace vpscan {

// The help's type name and the list one_of checks are separate literals; a new value has to go
// into both.
void add_pairing_option(CLI::App& command, std::string& pairing) {
  command.add_option("--pairing", pairing, "Completion of component 1: direct or crossed (default direct)")
      ->type_name("direct|crossed")
      ->check(one_of({"direct", "crossed"}));
}

void add_moment_option(CLI::App& command, std::string& moment) {
  command
      .add_option("--moment", moment,
                  "Component moment: strict (the programs' formula, bit for bit) or accurate (within 1e-14 "
                  "where the strict formula cancels) (default strict)")
      ->type_name("strict|accurate")
      ->check(one_of({"strict", "accurate"}));
}

// max_threads feeds both the help text and the check, so the two stay in step.
void add_threads_option(CLI::App& command, std::string& threads) {
  command
      .add_option("-j,--threads", threads,
                  "Worker threads, 1 to " + std::to_string(max_threads) +
                      " (default: all cores the process may use); the result does not depend on it")
      ->type_name("T")
      ->check(count_in(1, max_threads));
}

void add_format_option(CLI::App& command, std::string& format, const std::string& description) {
  command.add_option("--format", format, description)->type_name("tsv|csv|json")->check(one_of({"tsv", "csv", "json"}));
}

void add_output_option(CLI::App& command, std::string& output) {
  command.add_option("-o,--output", output, "Write to FILE, atomically; - is standard output (the default)")
      ->type_name("FILE")
      ->check(file_name());
}

// `what` lands mid-sentence after "Also draw", so it must be a noun phrase.
void add_plot_option(CLI::App& command, std::string& plot, const std::string& what) {
  command.add_option("--plot", plot, "Also draw " + what + " into FILE: .png, .svg or .pdf by gnuplot, or .html (a page to explore in a browser)")
      ->type_name("FILE")
      ->check(file_name());
}

void add_vp_range_option(CLI::App& command, std::string& vp_range, const std::string& description) {
  command.add_option("--vp-range", vp_range, description)->type_name("LO:HI")->check(checked_by(check_vp_range_option));
}

void add_progress_options(CLI::App& command, std::string& progress, std::string& progress_every) {
  command
      .add_option("--progress", progress,
                  "Progress on standard error: auto (a bar when it is a terminal), always (a bar, or log lines "
                  "when it is no terminal), log (plain lines, for batch jobs) or never (default auto)")
      ->type_name("auto|always|log|never")
      ->check(one_of({"auto", "always", "log", "never"}));
  // A CLI11 validator returns an error text, and an empty one accepts the value. The parsed
  // interval is dropped here: only the raw text, such as "30" or "5%", reaches progress_every, so
  // whoever uses it has to parse it again.
  command
      .add_option("--progress-every", progress_every,
                  "A log line every S seconds (0.001 to 1e6) or every P% of the work (default: every 60 s and "
                  "every 10%, whichever comes first)")
      ->type_name("S|P%")
      ->check(CLI::Validator([](std::string& text) { return parse_progress_every(text).error(); }, ""));
}

}  // namespace vpscan
