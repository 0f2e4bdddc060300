#pragma once

// The scan's grid options: --axis NAME=LO:HI[:N] or NAME=V (repeatable, per name the last wins) and
// --vp-range LO:HI (the frontier's slot window too), checked one by one and then together with
// --points and the caps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/checked.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_check.hpp"
#include "sweep/grid_limits.hpp"
#include "sweep/scan_part.hpp"

namespace vpscan {

// Why one --axis value is refused, or empty: NAME one of a_0, b_0, beta_0, beta_1, gamma_0; LO <= HI
// (LO < HI for a range), all in [0, 1]; N a whole number, 2 to max_axis_points.
std::string check_axis_option(std::string_view text);

// Why a --vp-range value is refused, or empty: LO < HI in [0, 1], HI - LO at least min_vp_width.
std::string check_vp_range_option(std::string_view text);

// The window a --vp-range value names.
struct vp_window_option {
  double lo = 0.0, hi = 1.0;
};

// Parses a --vp-range value, or says why it is refused (as check_vp_range_option).
checked<vp_window_option> parse_vp_range_option(std::string_view text);

// Sets every axis to `points` values over [0, 1], then applies the --axis values in order (N omitted:
// `points`) and the --vp-range value (empty: [0, 1]). Each value must have passed its check above.
// Returns why the settings are refused (check_settings, as command_line_problem words it), or empty.
std::string apply_grid_options(std::uint32_t points, const std::vector<std::string>& axes, const std::string& vp_range,
                               sweep_settings& settings);

// Parses a --part value K/N (1 <= K <= N, N 2 to max_parts), or says why it is refused.
checked<scan_part> parse_part_option(std::string_view text);
// Why a --part value is refused, or empty.
std::string check_part_option(std::string_view text);

// A refusal of check_settings as the command line words it: prefixed by the option that sets the
// field (--axis, --slots, --vp-range); the grid size, set by --points and --axis together, bare.
std::string command_line_problem(const settings_refusal& refusal);

}  // namespace vpscan
