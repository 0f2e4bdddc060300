#pragma once

// The fast sweep of one unit (an (a_0, b_0) index pair, numbered i0 * count(b_0) + i1) into a winner
// table, for callers that schedule the units themselves. One kernel per thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "sweep/grid.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/winner_table.hpp"

namespace vpscan {

class grid_tree;

class unit_kernel {
 public:
  // `settings` and `axes` (built from them) must outlive the kernel.
  unit_kernel(const sweep_settings& settings, const sweep_axes& axes);
  ~unit_kernel();
  unit_kernel(const unit_kernel&) = delete;
  unit_kernel& operator=(const unit_kernel&) = delete;

  // Offers the unit's points to `winners` (pruning against it) and counts its points outside the
  // table; true. When `cancel` becomes true it returns false within one row of beta_0, the count
  // unchanged and `winners` holding some of the unit's points (real grid points: a later full sweep
  // of the unit gives the same table), so that a stop never waits for a long unit.
  bool run(std::uint64_t unit, winner_table& winners, std::uint64_t& out_of_range,
           const std::atomic<bool>* cancel = nullptr);

  // Sweeps each unit through the tree's plan of its tile from now on (nullptr: every unit whole);
  // the tree must outlive the kernel's use of it. The result does not change.
  void use_tree(grid_tree* tree);

  // Number of units of a grid.
  static std::uint64_t unit_count(const sweep_settings& settings);

 private:
  struct impl;
  const sweep_settings& settings_;
  std::unique_ptr<impl> impl_;
};

}  // namespace vpscan
