#include "sweep/sweep_state.hpp"

#include "sweep/unit_kernel.hpp"

namespace vpscan {

sweep_state::sweep_state(const sweep_settings& s)
    : settings(s), finished(unit_kernel::unit_count(s)), winners(s.slots) {}

bool sweep_state::complete() const {
  if (part.whole()) return finished.count() == finished.size();
  for (std::uint64_t u = 0; u < finished.size(); ++u) {
    if (!finished.contains(u) && part_of_unit(u, part.count) == part.index) return false;
  }
  return true;
}

void sweep_state::absorb(const sweep_state& other) {
  finished.insert_all(other.finished);
  winners.merge(other.winners);
  out_of_range += other.out_of_range;
}

}  // namespace vpscan
