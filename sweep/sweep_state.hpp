#pragma once

// What a scan (or a part of one) has done so far, enough to finish it later: its settings, its part,
// the finished units, the winners of the points of those units and how many of their points fell
// outside the table.

#include <cstdint>

#include "sweep/grid.hpp"
#include "sweep/scan_part.hpp"
#include "sweep/unit_set.hpp"
#include "sweep/winner_table.hpp"

namespace vpscan {

struct sweep_state {
  sweep_settings settings;
  scan_part part;  // the units this state's scan sweeps (scan_part.hpp); whole by default
  unit_set finished;  // a set of the part's units
  // Per slot the earliest point of smallest s among the finished units' points (and possibly some
  // other points of the grid: every stored point is a real grid point, so the final merge is unchanged).
  winner_table winners;
  std::uint64_t out_of_range = 0;  // points of the finished units outside the table, exactly

  // The state of a scan (or of its part `p`) that has not started.
  explicit sweep_state(const sweep_settings& s, scan_part p = {});
  // The state of the scan of `s` whose finished units are `done` (a set of part `p`'s units), with
  // these winners and count.
  sweep_state(const sweep_settings& s, scan_part p, unit_set done, winner_table w, std::uint64_t outside);

  // Adds the work of another job of the same scan and part (disjoint finished units): units,
  // winners, count.
  void absorb(const sweep_state& other);
  // True when every unit of the part is finished.
  bool complete() const;
};

// `from` with its winners moved out of it (its table left empty, of no slots), for a job that
// starts from it: the start's table is then held once, by the job.
sweep_state take_winners(sweep_state& from);

}  // namespace vpscan
