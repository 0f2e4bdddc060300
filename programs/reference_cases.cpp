/*
 * Evaluates the model at the fixed points of one of two tables and prints what it gives; no
 * expected values are stored, so nothing is compared here.
 */
#include "programs/reference_cases.hpp"

#include "model/s_vp_tp.hpp"

namespace vpscan {

namespace {

// 0.70710678118655 is the fourteen-digit decimal as written, not sqrt(0.5).
constexpr reference_case list_a[] = {
    {1, 1, 0, 0, 0, true},
    {1, 1, 0, 0, 0, false},
    {0, 1, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, false},
    {0.70710678118655, 0.70710678118655, 0.5, 0.5, 0.5, true},
    {0.70710678118655, 0.70710678118655, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, true},
    {0, 0, 0, 0, 0, true},
    {0, 0, 0, 0, 0, true},
};

// The first ten rows match list_a except that the eighth and tenth have `crossed` false; repeated
// rows, such as the fifth and sixth, each print their own line.
constexpr reference_case list_b[] = {
    {1, 1, 0, 0, 0, true},
    {1, 1, 0, 0, 0, false},
    {0, 1, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, false},
    {0.70710678118655, 0.70710678118655, 0.5, 0.5, 0.5, true},
    {0.70710678118655, 0.70710678118655, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, true},
    {0, 1, 0.5, 0.5, 0.5, false},
    {0, 0, 0, 0, 0, true},
    {0, 0, 0, 0, 0, false},
    {0.4, 0.2, 0.6, 0.1, 0.8, true},
    {0.4, 0.2, 0.6, 0.1, 0.8, false},
};

}  // namespace

// The span views a constant array of static storage, so it stays valid for the whole run.
std::span<const reference_case> reference_cases(reference_list list) {
  if (list == reference_list::a) return list_a;
  return list_b;
}

void write_reference_lines(std::ostream& out, reference_list list) {
  for (const reference_case& c : reference_cases(list)) {
    const s_vp_tp record(c.a_0, c.b_0, c.beta_0, c.beta_1, c.gamma_0, c.crossed);
    out << "s=" << record.s << ", vp=" << record.vp << '\n' << std::flush;
  }
}

}  // namespace vpscan
