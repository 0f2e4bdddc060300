#pragma once

// `vpexplore scan`: the sweep with progress, the out-of-range warning, the export and the plot.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <variant>

#include "explorer/cli.hpp"
#include "explorer/scan_checkpoint.hpp"
#include "sweep/available_threads.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

// The warning line for points that fell outside the table, with its cause when the moment was the
// strict one; nothing when there were none.
void warn_out_of_range(std::ostream& err, std::uint64_t out_of_range, std::size_t slots,
                       moment_mode moment = moment_mode::strict);

// What became of the points outside the table: with the default vp window the warning above (there
// it means ill-conditioning); with a window of the user's a plain count, and only on a terminal
// (the JSON output carries it as out_of_range).
void report_out_of_range(std::ostream& err, std::uint64_t out_of_range, const sweep_settings& settings, bool terminal);

// Sweeps, then writes the chosen format to `out` (options.output_path empty or "-") or to the
// output file, then draws the frontier into options.plot_path when set. Both outputs are opened
// before the sweep. Warnings and errors go to `err` as single lines. Returns 0; 1 when an output
// cannot be written (no file left behind, no picture drawn); 2 when the picture target is refused
// or is the listing's own file (before the sweep), or drawing it failed (after the output was written).
// With --checkpoint the state is saved every --checkpoint-every seconds and once more on SIGINT,
// SIGTERM or SIGHUP, after which the status is 128 + the signal (see end_by_caught_signal); --resume sweeps
// only the units the checkpoint has not finished.
int run_scan(const scan_options& options, std::ostream& out, std::ostream& err);

// What the sweep behind a scan gives: the result, or the exit status of a scan that ended without one.
using scan_outcome = std::variant<sweep_result, int>;
// The sweep of a resolved scan (settings final, start state loaded); warnings and errors go to err.
// It may move the start state's winners into its job (take_winners); the rest of the start stays.
using scan_engine = std::function<scan_outcome(const scan_options&, scan_start&, std::ostream& err)>;

// run_scan with another sweep behind it (the MPI executable's): the same checks, files and output.
int run_scan_with(scan_options options, std::ostream& out, std::ostream& err, const scan_engine& engine);

}  // namespace vpscan
