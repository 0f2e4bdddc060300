#pragma once

// Fixtures of the frontier's enclosure tests: thin boxes about points, the mpmath reference table,
// and points of the model's equal-coefficient band.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frontier/frontier_bounds.hpp"
#include "frontier/frontier_search.hpp"
#include "model/moment.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

inline constexpr double quarter = 1.5707963267948966;

// A box of angles that surely holds asin(a_0), asin(b_0), and the two weights exactly.
inline box4 box_around(double a0, double b0, double beta0, double beta1) {
  box4 box;
  const double angles[2] = {std::asin(a0), std::asin(b0)};
  for (std::size_t i = 0; i < 2; ++i) {
    box.side[i] = {std::max(0.0, angles[i] * (1 - 1e-15) - 1e-300),
                   std::min(angle_end, angles[i] * (1 + 1e-15) + 1e-300)};
  }
  box.side[2] = point_interval(beta0);
  box.side[3] = point_interval(beta1);
  return box;
}

using unit_draw = std::uniform_real_distribution<double>;

// A box of sides all `w` wide at a random place of the domain.
inline box4 random_box_of_width(double w, std::mt19937_64& rng, unit_draw& unit) {
  box4 box;
  for (std::size_t k = 0; k < 4; ++k) {
    const double top = k < 2 ? quarter : 1.0;
    const double lo = (top - w) * unit(rng);
    box.side[k] = {lo, lo + w};
  }
  return box;
}

// A box of sides up to 2w wide about a random point of the domain, or about a corner of it (`at_faces`),
// with its angles' sides made equal (`astride_diagonal`).
inline box4 random_box_near(double w, bool at_faces, bool astride_diagonal, std::mt19937_64& rng, unit_draw& unit) {
  box4 box;
  for (std::size_t k = 0; k < 4; ++k) {
    const double top = k < 2 ? quarter : 1.0;
    double c = unit(rng) * top;
    if (at_faces) c = k % 2 == 0 ? 0.0 : top;
    box.side[k] = {std::max(0.0, c - w * unit(rng)), std::min(k < 2 ? angle_end : 1.0, c + w * unit(rng))};
  }
  if (astride_diagonal) box.side[1] = box.side[0];
  return box;
}

struct table_row {
  double a0, b0, beta0, beta1;
  bool crossed;
  double s, vp;
};

inline std::vector<table_row> read_table() {
  std::ifstream in(FRONTIER_TABLE_PATH);
  std::vector<table_row> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    table_row r{};
    std::string pairing, s, vp;
    fields >> r.a0 >> r.b0 >> r.beta0 >> r.beta1 >> pairing >> s >> vp;
    r.crossed = pairing == "crossed";
    r.s = std::strtod(s.c_str(), nullptr);
    r.vp = std::strtod(vp.c_str(), nullptr);
    rows.push_back(r);
  }
  return rows;
}

// The b_0 nearest a_0 on the side `up` whose component `i` the model still takes as equal
// (|a_i - b_i| <= 1e-10 in doubles), by bisection: the band's edge, a double inside it.
inline double equal_edge(double a0, int i, bool up, bool crossed) {
  const auto equal = [&](double b0) {
    if (i == 0) return std::fabs(a0 - b0) <= default_eps_a;
    const double a1 = std::sqrt(1.0 - (crossed ? b0 : a0) * (crossed ? b0 : a0));
    const double b1 = std::sqrt(1.0 - (crossed ? a0 : b0) * (crossed ? a0 : b0));
    return std::fabs(a1 - b1) <= default_eps_a;
  };
  double inside = a0, outside = up ? 1.0 : 0.0;
  while (true) {
    const double mid = 0.5 * inside + 0.5 * outside;
    if (mid == inside || mid == outside) return inside;
    (equal(mid) ? inside : outside) = mid;
  }
}

// The model's record and its images under the symmetries that the search stands a box for as well,
// (b_0, a_0, 1 - beta_0, 1 - beta_1), (a_0, b_0, 1 - beta_0, 1 - beta_1) and (b_0, a_0, beta_0,
// beta_1): the box's enclosures must hold all four (the equal-coefficient piece moves them apart).
inline std::array<s_vp_tp, 4> record_and_images(double a0, double b0, double beta0, double beta1, bool crossed) {
  return {frontier_record(a0, b0, beta0, beta1, crossed), frontier_record(b0, a0, 1.0 - beta0, 1.0 - beta1, crossed),
          frontier_record(a0, b0, 1.0 - beta0, 1.0 - beta1, crossed), frontier_record(b0, a0, beta0, beta1, crossed)};
}

}  // namespace vpscan
