// The frontier's certificate and its check: a small run's certificate is accepted in both pairings,
// and each kind of tampering (a box gone or moved, an L raised, slots missing or doubled) is refused
// in the slot it touches only.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frontier/frontier_certificate.hpp"
#include "frontier/frontier_search.hpp"

namespace vpscan {

namespace {

// Under the sanitizers the slow MPFR checks are cut to what shows each behaviour.
bool sanitized_build() { return std::getenv("VPSCAN_SANITIZED") != nullptr; }

frontier_settings recorded_settings(bool crossed) {
  frontier_settings s;
  s.slots = 3;
  s.vp_low = 0.0;
  s.vp_high = 0.0834;
  s.crossed = crossed;
  s.tolerance = 1e-2;
  s.threads = 2;
  s.record_cover = true;
  return s;
}

// Each pairing's small run, made once for the suite.
const frontier_result& run_of(bool crossed) {
  static const frontier_result direct = search_frontier(recorded_settings(false));
  static const frontier_result cross = search_frontier(recorded_settings(true));
  return crossed ? cross : direct;
}

// Its certificate.
frontier_certificate recorded(bool crossed) { return certificate_of(recorded_settings(crossed), run_of(crossed)); }

// The failures of a check, slot by slot (empty: re-proved).
std::vector<std::string> failures(const frontier_certificate& c,
                                  check_arithmetic arithmetic = check_arithmetic::project) {
  std::vector<std::string> out(c.slots);
  for (const slot_check& k : check_certificate(c, arithmetic, 2)) {
    if (k.slot < out.size() && !k.failure.empty()) out[k.slot] = k.failure;
  }
  return out;
}

// The index of the largest box of a slot's cover.
std::size_t largest_box(const certificate_slot& k) {
  std::size_t pick = 0;
  double most = -1.0;
  for (std::size_t j = 0; j < k.cover.size(); ++j) {
    double v = 1.0;
    for (const interval& side : k.cover[j].box.side) v *= width(side);
    if (v > most) most = v, pick = j;
  }
  return pick;
}

TEST(FrontierCertificate, SmallRunsAreReprovedInBothPairings) {
  for (const bool crossed : {false, true}) {
    const frontier_certificate c = recorded(crossed);
    ASSERT_EQ(c.slot_claims.size(), 3u);
    for (const certificate_slot& k : c.slot_claims) EXPECT_FALSE(k.cover.empty());
    EXPECT_EQ(failures(c), std::vector<std::string>(3)) << "crossed " << crossed;
  }
}

// The MPFR check alone (its own enclosures, no contractors) accepts what the search wrote (under
// the sanitizers, to keep the suite short, slot 1 only).
TEST(FrontierCertificate, TheMpfrCheckAcceptsWhatTheSearchWrites) {
  frontier_certificate c = recorded(false);
  if (sanitized_build()) c.slot_claims = {c.slot_claims[1]};
  const std::vector<std::string> f = failures(c, check_arithmetic::mpfr);
  for (const certificate_slot& k : c.slot_claims) EXPECT_EQ(f[k.slot], "") << "slot " << k.slot;
}

TEST(FrontierCertificate, ALowerLIsReprovedToo) {
  frontier_certificate c = recorded(false);
  for (certificate_slot& k : c.slot_claims) k.lower -= 0.01;
  EXPECT_EQ(failures(c), std::vector<std::string>(3));
}

TEST(FrontierCertificate, EachTamperingIsRefusedInItsSlot) {
  // Slot 1 holds the frontier's interior; its U is the s of a real point in it, so no L above U can
  // be proved.
  const double u = run_of(false).slots[1].upper();
  ASSERT_TRUE(std::isfinite(u));
  struct mutation {
    const char* name;
    std::function<void(certificate_slot&)> apply;
    const char* failure;
  };
  const std::vector<mutation> table{
      {"largest box removed",
       [](certificate_slot& k) { k.cover.erase(k.cover.begin() + static_cast<long>(largest_box(k))); },
       "its boxes do not cover the domain"},
      {"first box removed", [](certificate_slot& k) { k.cover.erase(k.cover.begin()); },
       "its boxes do not cover the domain"},
      {"last box removed", [](certificate_slot& k) { k.cover.pop_back(); }, "its boxes do not cover the domain"},
      {"a lower side raised",
       [](certificate_slot& k) {
         interval& side = k.cover[largest_box(k)].box.side[2];
         side.lo = 0.5 * side.lo + 0.5 * side.hi;
       },
       "its boxes do not cover the domain"},
      {"an upper side lowered",
       [](certificate_slot& k) {
         interval& side = k.cover[largest_box(k)].box.side[0];
         side.hi = 0.5 * side.lo + 0.5 * side.hi;
       },
       "its boxes do not cover the domain"},
      {"a side beyond the domain",
       [](certificate_slot& k) { k.cover[largest_box(k)].box.side[3].lo = -1e-9; }, "is not inside the domain"},
      {"L raised above U", [u](certificate_slot& k) { k.lower = u + 1e-9; }, "its bound does not reach L"},
      {"L not a number", [](certificate_slot& k) { k.lower = std::numeric_limits<double>::quiet_NaN(); },
       "its L is not a number"},
      {"no boxes", [](certificate_slot& k) { k.cover.clear(); }, "it has no boxes"},
  };
  for (const mutation& m : table) {
    frontier_certificate c = recorded(false);
    m.apply(c.slot_claims[1]);
    const std::vector<std::string> f = failures(c);
    EXPECT_EQ(f[0], "") << m.name;
    EXPECT_NE(f[1].find(m.failure), std::string::npos) << m.name << ": " << f[1];
    EXPECT_EQ(f[2], "") << m.name;
    // The MPFR check of the slot alone (the others it accepts, TheMpfrCheckAcceptsWhatTheSearchWrites);
    // under the sanitizers only where its bounds decide.
    if (sanitized_build() && std::string(m.failure) != "its bound does not reach L") continue;
    frontier_certificate alone = c;
    alone.slot_claims = {c.slot_claims[1]};
    const std::string expected =
        std::string(m.failure) == "its bound does not reach L" ? "its MPFR bound does not reach L" : m.failure;
    const std::string by_mpfr = failures(alone, check_arithmetic::mpfr)[1];
    EXPECT_NE(by_mpfr.find(expected), std::string::npos) << m.name << " (MPFR): " << by_mpfr;
  }
}

TEST(FrontierCertificate, SlotsMissingDoubledOrOutOfRangeAreRefused) {
  frontier_certificate missing = recorded(false);
  missing.slot_claims.erase(missing.slot_claims.begin() + 1);
  EXPECT_EQ(failures(missing)[1], "missing");

  frontier_certificate doubled = recorded(false);
  doubled.slot_claims.push_back(doubled.slot_claims[2]);
  EXPECT_EQ(check_certificate(doubled).back().failure, "claimed twice");

  frontier_certificate beyond = recorded(false);
  beyond.slot_claims[0].slot = 3;
  const std::vector<slot_check> checks = check_certificate(beyond);
  ASSERT_EQ(checks.size(), 4u);
  EXPECT_EQ(checks[0].failure, "no such slot");
  EXPECT_EQ(checks[3].slot, 0u);
  EXPECT_EQ(checks[3].failure, "missing");
}

}  // namespace

}  // namespace vpscan
