/*
 * Starts, hands on and merges the record of a scan's progress; a new state's set spans the whole
 * grid's units, with the part deciding which belong.
 */
#include "sweep/sweep_state.hpp"

#include <utility>

#include "sweep/unit_kernel.hpp"

namespace vpscan {

sweep_state::sweep_state(const sweep_settings& s, scan_part p)
    : settings(s), part(p), finished(unit_kernel::unit_count(s), p), winners(s.slots) {}

sweep_state::sweep_state(const sweep_settings& s, scan_part p, unit_set done, winner_table w, std::uint64_t outside)
    : settings(s), part(p), finished(std::move(done)), winners(std::move(w)), out_of_range(outside) {}

bool sweep_state::complete() const { return finished.full(); }

sweep_state take_winners(sweep_state& from) {
  // The finished set is copied, so `from` still knows its units.
  return sweep_state(from.settings, from.part, from.finished, std::move(from.winners), from.out_of_range);
}

void sweep_state::absorb(const sweep_state& other) {
  finished.insert_all(other.finished);
  winners.merge(other.winners);
  // A plain sum, so a unit finished in both states would count twice.
  out_of_range += other.out_of_range;
}

}  // namespace vpscan
