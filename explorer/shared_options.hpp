#pragma once

// The options several of vpexplore's subcommands take, each written once: the same name, value
// type, check and (where the subcommand adds nothing of its own) help for every subcommand.

#include <CLI/CLI.hpp>

#include <string>

namespace vpscan {

// --pairing direct|crossed: the completion of component 1.
void add_pairing_option(CLI::App& command, std::string& pairing);

// --moment strict|accurate: the component moment's formula.
void add_moment_option(CLI::App& command, std::string& moment);

// -j,--threads T: worker threads, 1 to max_threads; empty when not given.
void add_threads_option(CLI::App& command, std::string& threads);

// --format tsv|csv|json, its help `description` (what each format writes for this subcommand).
void add_format_option(CLI::App& command, std::string& format, const std::string& description);

// -o,--output FILE: written atomically; - is standard output, as is no -o at all. Empty is refused.
void add_output_option(CLI::App& command, std::string& output);

// --plot FILE: a picture of `what` (e.g. "the band L..U against vp"), drawn by gnuplot. Empty is refused.
void add_plot_option(CLI::App& command, std::string& plot, const std::string& what);

// --vp-range LO:HI: the slot window, checked by check_vp_range_option; its help `description`.
void add_vp_range_option(CLI::App& command, std::string& vp_range, const std::string& description);

// --progress auto|always|log|never and --progress-every S|P%, the display of a long run's progress.
void add_progress_options(CLI::App& command, std::string& progress, std::string& progress_every);

}  // namespace vpscan
