#pragma once

// Enclosures of what the fast sweep computes over a box of grid indices: the block filter's lower
// bound of s and the scaled slot position of vp, for every block of the box.

#include <array>
#include <cstdint>
#include <vector>

#include "frontier/interval.hpp"
#include "sweep/grid.hpp"
#include "sweep/sweep_axes.hpp"

namespace vpscan {

// Inclusive index ranges of a_0, b_0, beta_0 and beta_1 (in that order), lo <= hi on each.
struct index_box {
  std::array<std::uint32_t, 4> lo{}, hi{};
  std::uint64_t blocks() const {
    std::uint64_t n = 1;
    for (std::size_t k = 0; k < 4; ++k) n *= std::uint64_t{hi[k] - lo[k] + 1};
    return n;
  }
};

// What holds for every block (i0, i1, i2, i3) of a box, as the fast sweep computes it.
struct box_enclosure {
  bool finite = false;  // false: nothing is known (the fields below are then meaningless)
  double s_low = 0.0;   // at most the block filter's exact lower bound of s of every block, so below
                        // every computed s of the box's points
  double position_lo = 0.0, position_hi = 0.0;  // every block's computed slot position lies between
};

// Enclosures of the boxes of one tile of units, for either moment. `settings` and `axes` (built from
// them) must outlive it.
class grid_enclosure {
 public:
  grid_enclosure(const sweep_settings& settings, const sweep_axes& axes);

  // Computes the per-unit terms of the units of tile's a_0 and b_0 ranges (its weight ranges are
  // not used).
  void prepare(const index_box& tile);
  // The enclosure of `box`, whose a_0 and b_0 ranges lie within the prepared tile's.
  box_enclosure enclose(const index_box& box) const { return enclose(box, join(box)); }

  // One component of one unit, each computed column as a quadratic in the weight with interval
  // coefficients (lo, hi per coefficient) within a bound of its computed value at every weight of
  // [0, 1]: vp's share P - C, the bound's share P - (A + B) / 2 before its margin; and the largest
  // |P| and the coefficient products as the sweep computes them.
  struct quadratic_terms {
    double lo[3], hi[3];
    double err;
  };
  struct unit_component {
    quadratic_terms moment, vp_share, bound_share;
    double largest_moment;
    double a2, b2, ab2, a2_plus_b2;
    bool has_correction;
  };
  // Each component's unit terms joined over the units of a box: lo holds the least of each field, hi
  // the largest (and the largest error bound). Boxes with the same a_0 and b_0 ranges share it.
  struct joined_units {
    unit_component lo[2], hi[2];
  };
  joined_units join(const index_box& box) const;
  box_enclosure enclose(const index_box& box, const joined_units& units) const {
    return combine(enclose_component(box, units, 0), enclose_component(box, units, 1));
  }

  // One component's share of a box's enclosure: it depends on the box's a_0 and b_0 ranges (through
  // `units`, their join) and on that component's weight range only, so boxes that differ in the
  // other weight share it.
  struct component_box {
    interval vp_share, bound, cos_term, sin_term;
    double vp_size;  // a bound of |P| + |C|
  };
  component_box enclose_component(const index_box& box, const joined_units& units, int component) const;
  // The box's enclosure from its two components' shares.
  box_enclosure combine(const component_box& c0, const component_box& c1) const;

  // The least and largest values of the quadratic over the weights [beta_lo, beta_hi], its error
  // bound included.
  static std::array<double, 2> range_of(const quadratic_terms& terms, double beta_lo, double beta_hi);

  // Unit (i0, i1)'s component 0 or 1 (tested against the sweep's computed moments).
  unit_component component_of(std::uint32_t i0, std::uint32_t i1, int component) const;

 private:
  const sweep_settings& settings_;
  const sweep_axes& axes_;
  index_box tile_{};
  std::vector<unit_component> units_;  // per unit of the tile, component 0 then 1
};

}  // namespace vpscan
