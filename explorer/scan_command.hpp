#pragma once

// `vpexplore scan`: the sweep with progress, the out-of-range warning, the export and the plot.

#include <cstddef>
#include <cstdint>
#include <ostream>

#include "explorer/cli.hpp"

// Threads the process may run on: its CPU affinity count, else hardware_concurrency, at least 1.
unsigned available_threads();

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
int run_scan(const scan_options& options, std::ostream& out, std::ostream& err);
