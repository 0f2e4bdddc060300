#pragma once

// Small listings as a scan writes them, built from their rows, for the reader and the plot tests.

#include <cstddef>
#include <string>
#include <vector>

#include "io/listing.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

inline const std::string header = std::string(listing_header) + "\n";

inline std::string row(const std::string& slot, const std::string& vp, const std::string& s) {
  return slot + "\t" + vp + "\t" + s + "\t0\t0\t1\t1\t0.5\t0.5\t0.25\t0.25\n";
}

inline const std::string small_listing = header + row("0", "-1.2e-17", "0.5") + row("1", "0.001001", "0.25") +
                                         row("2", "0.002002", "0.125") + row("83", "0.0834088", "3.5e-06");

inline std::string json_row(const std::string& slot, const std::string& vp, const std::string& s) {
  return R"({"slot": )" + slot + R"(, "vp": )" + vp + R"(, "s": )" + s +
         R"(, "a_0": 0, "a_1": 0, "b_0": 1, "b_1": 1, "beta_0": 0.5, "beta_1": 0.5, "gamma_0": 0.25, "gamma_1": 0.25})";
}

inline const std::string json_head =
    "{\n  \"points\": 100,\n  \"slots\": 1000,\n  \"pairing\": \"crossed\",\n"
    "  \"moment\": \"strict\",\n  \"out_of_range\": 0,\n  \"rows\": [\n";

inline std::string json_listing(const std::vector<std::string>& rows) {
  std::string text = json_head;
  for (std::size_t i = 0; i < rows.size(); ++i) text += "    " + rows[i] + (i + 1 < rows.size() ? ",\n" : "\n");
  return text + "  ]\n}\n";
}

// A zoomed scan: two small coefficients on a finer axis, beta_1 near 1, gamma_0 fixed, a vp window.
inline sweep_settings zoomed_settings() {
  sweep_settings s = uniform_settings(100, 1000, true, moment_mode::accurate);
  s.axes[axis_a_0] = {0.0, 0.1, 200};
  s.axes[axis_b_0] = {0.0, 0.1, 200};
  s.axes[axis_beta_1] = {0.9, 1.0, 100};
  s.axes[axis_gamma_0] = {0.5, 0.5, 1};
  s.vp_lo = 0.07, s.vp_hi = 0.0834;
  return s;
}

}  // namespace vpscan
