#pragma once

// `vpexplore frontier`: the certified frontier per vp slot, its export and its picture.

#include <ostream>
#include <string>

#include "frontier/frontier_search.hpp"

namespace vpscan {

enum class frontier_format { tsv, csv, json };

struct frontier_options {
  frontier_settings settings;  // threads 0: every core the process may use
  frontier_format format = frontier_format::tsv;
  std::string output_path;  // empty: standard output
  std::string plot_path;    // --plot: picture of the band L..U; empty: none
};

// The column names of the tsv and csv rows, in order.
inline constexpr const char* frontier_columns[] = {"slot",   "vp_low", "vp_high", "status",  "L",    "U",
                                                   "gap",    "vp",     "a_0",     "a_1",     "b_0",  "b_1",
                                                   "beta_0", "beta_1", "gamma_0", "gamma_1", "boxes"};

// Writes the result in the chosen format (numbers in %.17g). Returns 0, or the errno of the first
// failed write.
int export_frontier(std::ostream& out, const frontier_options& options, const frontier_result& result);

// Runs the search, writes the result to `out` (or atomically to options.output_path) and draws the
// band into options.plot_path when set. A slot left open (budget or time) is reported on `err` as a
// warning line. Returns 0; 1 after a write failure; 2 when the picture is refused or cannot be drawn.
int run_frontier(const frontier_options& options, std::ostream& out, std::ostream& err);

}  // namespace vpscan
