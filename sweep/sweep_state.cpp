#include "sweep/sweep_state.hpp"

#include "sweep/unit_kernel.hpp"

namespace vpscan {

sweep_state::sweep_state(const sweep_settings& s)
    : settings(s), finished(unit_kernel::unit_count(s)), winners(s.slots) {}

void sweep_state::absorb(const sweep_state& part) {
  finished.insert_all(part.finished);
  winners.merge(part.winners);
  out_of_range += part.out_of_range;
}

}  // namespace vpscan
