#pragma once

// Per slot, the winning grid point of a sweep held as indices and s, without a record.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "sweep/filled_pages.hpp"
#include "sweep/grid.hpp"
#include "sweep/slot_points.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y);

// The arrays cost memory by the page as slots are reached (filled_pages.hpp), so a table of many
// slots of which few are reached stays small; copies copy the occupied slots only.
class winner_table {
 public:
  explicit winner_table(std::size_t slots);
  winner_table(const winner_table& other);
  winner_table(winner_table&&) noexcept = default;
  winner_table& operator=(const winner_table& other);
  winner_table& operator=(winner_table&&) noexcept = default;

  std::size_t size() const { return occupied_.size(); }
  bool occupied(std::size_t k) const { return occupied_[k] != 0; }
  // s of the winner of slot k; +infinity while the slot is empty.
  double best_s(std::size_t k) const { return best_s_[k]; }
  // Grid indices of the winner of slot k (meaningful when occupied).
  const grid_point& where(std::size_t k) const { return where_[k]; }
  // best_s of every slot, followed by a NaN sentinel at index size().
  const double* best_s_data() const { return best_s_.data(); }
  // Changes whenever a winner does.
  std::uint64_t version() const { return version_; }

  // Takes the point for slot k when the slot is empty, when s is strictly smaller than the
  // winner's, or when s equals it and p comes earlier in sweep order. That is a total order on the
  // points of a slot, so whatever the order of the offers, the slot ends with the first point of
  // the smallest s among them; offered in sweep order, the tie rule never fires.
  void offer(std::size_t k, double s, const grid_point& p) {
    if (occupied_[k] && !(s < best_s_[k]) && !(s == best_s_[k] && precedes(p, where_[k]))) return;
    take(k, s, p);
  }

  // Merges a table of another part of the grid, or of points offered ahead of the sweep: each of
  // its winners is offered, so any split of the grid merges to the sequential result.
  void merge(const winner_table& other);

  // Builds the winners' records into a slot table.
  sweep_result to_result(const sweep_settings& settings, std::uint64_t out_of_range) const;

 private:
  void take(std::size_t k, double s, const grid_point& p) {
    best_s_[k] = s;
    where_.set(k, p);
    occupied_[k] = 1;
    ++version_;
  }

  filled_array<double> best_s_;  // slots + 1 entries: +infinity while empty, then the NaN sentinel
  slot_points where_;
  filled_array<unsigned char> occupied_;
  std::uint64_t version_ = 0;
};

}  // namespace vpscan
