#pragma once

// A frontier search's certificate, and its check: per slot the recorded L and the boxes the search
// set aside (frontier_search.hpp cover_box), re-proved without the search.

#include <cstddef>
#include <string>
#include <vector>

#include "frontier/frontier_search.hpp"

namespace vpscan {

struct certificate_slot {
  std::size_t slot = 0;
  double lower = 0.0;  // the L claimed, +infinity for an empty slot
  std::vector<cover_box> cover;
};

// The settings that define the question (slots, window, pairing) and the answer to re-prove.
struct frontier_certificate {
  std::size_t slots = 0;
  double vp_low = 0.0, vp_high = 1.0;
  bool crossed = false;
  std::vector<certificate_slot> slot_claims;
};

// The certificate of a search run with settings.record_cover.
frontier_certificate certificate_of(const frontier_settings& settings, const frontier_result& result);

// The outcome of one slot's check: empty failure when its L is re-proved.
struct slot_check {
  std::size_t slot = 0;
  std::string failure;
};

// Which enclosures a check re-proves each box with: those of bound_box, the independent MPFR
// enclosure of mpfr_enclosure.hpp (slower, sharing no arithmetic with them), or both.
enum class check_arithmetic { project, mpfr, both };

// Re-proves each slot's L: the slot's boxes must cover the whole box4 domain, and on each box
// the enclosures of bound_box must show that vp misses the widened slot or that s >= L (if need be
// after the checker cuts it with the contractors of frontier_bounds.hpp and halves what is left, up
// to check_splits deep), or the box must lie wholly outside the part the
// model's symmetries reduce the domain to; by the MPFR enclosures instead (or as well), the same of
// mpfr_slot_lower_bound, halving the box on its own, up to mpfr_check_splits deep. Also refuses
// a certificate whose slots do not match its settings. One result per claimed slot, in order, plus
// one for a missing or extra slot. The slots are checked on up to `threads` threads; the result does
// not depend on their number.
std::vector<slot_check> check_certificate(const frontier_certificate& certificate,
                                          check_arithmetic arithmetic = check_arithmetic::project,
                                          unsigned threads = 1);

// How deep the checker may halve a box whose bound does not reach L at once.
inline constexpr int check_splits = 8;
// How deep the MPFR check may halve a box: it has no contractors, so a little deeper.
inline constexpr int mpfr_check_splits = 12;

}  // namespace vpscan
