// The checkpoint format: a round trip keeps every field, and damaged files are refused with the reason.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "io/checkpoint.hpp"
#include "sweep/sweep_job.hpp"
#include "tests/support/listed_units.hpp"

namespace vpscan {

namespace {

// A valid checkpoint with winners, finished units and an out-of-range count.
std::vector<unsigned char> sample_checkpoint() {
  // Six values on each axis, 40 slots, crossed pairing and the accurate moment mode.
  // RoundTripKeepsEveryField checks these same numbers after decoding, so a change here has to be
  // made there too.
  sweep_state state(uniform_settings(6, 40, true, moment_mode::accurate));
  // No two of these units are neighbours, so each becomes a run of its own in the file, and 35 is
  // the last of the 36 units. The offsets and edits in RefusesDamagedFilesWithTheReason rely on
  // exactly these four runs.
  std::vector<std::uint64_t> units{1, 7, 20, 35};
  listed_units source(units);
  sweep_job job(state, 1, source);
  job.wait_for(std::chrono::minutes(1));
  // Taken after the wait and before the count is set: this assignment replaces the whole state and
  // would overwrite a count set earlier.
  state = job.state();
  state.out_of_range = 777;  // at most the 4 x 6^3 points of the finished units
  return encode_checkpoint(state);
}

void put_u64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t v) {
  // Lowest byte first, the byte order of the format: 37 becomes the byte 37 followed by seven
  // zeros. The eight bytes must already exist, since the vector is not grown.
  for (int i = 0; i < 8; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Recomputes the checksum, as a forger would.
void reseal(std::vector<unsigned char>& bytes) { put_u64(bytes, bytes.size() - 8, fnv1a_64(bytes.data(), bytes.size() - 8)); }

TEST(CheckpointFormat, RoundTripKeepsEveryField) {
  const std::vector<unsigned char> bytes = sample_checkpoint();
  const auto decoded = decode_checkpoint(bytes);
  ASSERT_TRUE(decoded.ok());
  const sweep_state& state = *decoded;
  EXPECT_TRUE(uniform_axes(state.settings));
  EXPECT_EQ(state.settings.axes[axis_beta_1].count, 6u);
  EXPECT_EQ(state.settings.slots, 40u);
  EXPECT_TRUE(state.settings.crossed);
  EXPECT_EQ(state.settings.moment, moment_mode::accurate);
  EXPECT_EQ(state.finished.count(), 4u);
  EXPECT_TRUE(state.finished.contains(35));
  EXPECT_EQ(state.out_of_range, 777u);
  // The winners are not compared one by one above; encoding the decoded state to the same bytes
  // covers them.
  EXPECT_EQ(encode_checkpoint(state), bytes);

  // Handed over one by one instead, the winners fill an empty table of the scan to the same bytes,
  // and the decoded state keeps none of them.
  sweep_state taken(state.settings);
  // The callback gets each winner as slot, s and grid point. The table it fills starts empty and
  // is made from the decoded settings alone, so the winners of the first decoding cannot help the
  // comparison below.
  const auto handed = decode_checkpoint(bytes, [&](std::size_t k, double s, const grid_point& p) { taken.winners.offer(k, s, p); });
  ASSERT_TRUE(handed.ok());
  EXPECT_EQ(handed->winners.size(), 0u);
  // Without a winner in the sample, the byte comparison below would hold for two empty tables and
  // say nothing about the callback.
  EXPECT_GT(taken.winners.count(), 0u);
  // The callback carries winners only, so the finished units and the out-of-range count are copied
  // over before encoding.
  taken.finished = handed->finished;
  taken.out_of_range = handed->out_of_range;
  EXPECT_EQ(encode_checkpoint(taken), bytes);
}

TEST(CheckpointFormat, RefusesDamagedFilesWithTheReason) {
  const std::vector<unsigned char> good = sample_checkpoint();
  // The settings start with a_0's range: lo and hi (doubles), then its count (u32). The finished
  // units 1, 7, 20 and 35 of 36 are the runs 1..2, 7..8, 20..21 and 35..36.
  constexpr std::size_t settings_at = 20, a0_count_at = settings_at + 16, part_at = settings_at + 126,
                        units_at = part_at + 8, count_at = units_at + 8, runs_at = count_at + 8, run_at = runs_at + 8;
  // Applies a change to a fresh copy of the good file, so no case sees the damage of another. A
  // change that does not reseal is stopped by the length, version or checksum test; one that does
  // carries a valid checksum and has to be caught by the check of the contents.
  const auto edited = [&good](auto change) {
    std::vector<unsigned char> bytes = good;
    change(bytes);
    return bytes;
  };
  const std::string text = "# slot vp s a_0\n0\t0\t0.05\n";
  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
    const char* reason;
  } cases[] = {
      {"empty file", {}, "not a vpexplore checkpoint"},
      {"a listing", {text.begin(), text.end()}, "not a vpexplore checkpoint"},
      {"magic only", {good.begin(), good.begin() + 8}, "truncated"},
      {"another version", edited([](auto& b) { b[8] = 4; }), "checkpoint version 4, this program reads versions 1 to 3"},
      {"last byte missing", {good.begin(), good.end() - 1}, "truncated"},
      {"first half only", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, "truncated"},
      {"a byte appended", edited([](auto& b) { b.push_back(0); }), "damaged (wrong length)"},
      {"a flipped bit", edited([](auto& b) { b[b.size() - 20] ^= 4; }), "damaged (checksum mismatch)"},
      {"a flipped count", edited([](auto& b) { b[a0_count_at] ^= 1; }), "damaged (checksum mismatch)"},
      {"grid index past the axis", edited([](auto& b) { put_u64(b, b.size() - 8 - 8, 0xffffffffffffffffu); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"unit past the grid", edited([](auto& b) { put_u64(b, run_at + 3 * 16 + 8, 37); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"a count of units the runs do not hold", edited([](auto& b) { put_u64(b, count_at, 5); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"more runs than the file holds", edited([](auto& b) { put_u64(b, runs_at, std::uint64_t{1} << 40); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"runs out of order", edited([](auto& b) { put_u64(b, run_at + 16, 0), put_u64(b, run_at + 24, 1); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"one run split in two", edited([](auto& b) {
         put_u64(b, run_at + 8, 7);  // 1..7 and 7..8: canonically the one run 1..8
         put_u64(b, count_at, 8);
         reseal(b);
       }),
       "damaged (inconsistent contents)"},
      {"an empty run", edited([](auto& b) { put_u64(b, run_at + 8, 1), put_u64(b, count_at, 3); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"part 1 of 0", edited([](auto& b) { b[part_at + 4] = 0; reseal(b); }), "damaged (inconsistent contents)"},
      {"part 2 of 1", edited([](auto& b) { b[part_at] = 1; reseal(b); }), "damaged (inconsistent contents)"},
      {"an axis of no values", edited([](auto& b) { b[a0_count_at] = 0; reseal(b); }), "damaged (inconsistent contents)"},
      {"an axis from 1 down to 0.5", edited([](auto& b) {
         // Doubles are stored lowest byte first, so bytes 6 and 7 hold the sign, the exponent and
         // the top of the mantissa: 0x3ff0 for 1 and 0x3fe0 for 0.5. The six bytes below stay as
         // the sample encoded them.
         b[settings_at + 6] = 0xf0, b[settings_at + 7] = 0x3f;    // lo = 1
         b[settings_at + 14] = 0xe0, b[settings_at + 15] = 0x3f;  // hi = 0.5
         reseal(b);
       }),
       "damaged (inconsistent contents)"},
      {"a vp window up to 2", edited([](auto& b) {
         // The upper end of the window takes bytes 116 to 123 of the settings, so these are its
         // top two: 0x4000 for 2.
         b[settings_at + 122] = 0x00, b[settings_at + 123] = 0x40;  // vp_hi = 2
         reseal(b);
       }),
       "damaged (inconsistent contents)"},
      {"no slots", edited([](auto& b) { put_u64(b, settings_at + 100, 0); reseal(b); }), "damaged (inconsistent contents)"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_checkpoint(c.bytes);
    // ASSERT rather than EXPECT, because the next line reads the error, which is there to compare
    // only when the file was refused.
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_EQ(decoded.error(), c.reason) << c.what;
  }
}

// The state of `bytes` with one winner replaced: slot `from` emptied, then (s, p) stored in slot `to`.
sweep_state with_winner(const sweep_state& state, std::size_t from, std::size_t to, double s, const grid_point& p) {
  sweep_state forged = state;
  // Starts from an empty table and offers the real winners again, all but the one in `from`, so
  // the forged winner competes with no real one there. Callers pass as `to` either `from` itself
  // or a slot that is empty in the real state.
  forged.winners = winner_table(state.settings.slots);
  for (std::size_t k = 0; k < state.winners.size(); ++k) {
    if (k != from && state.winners.occupied(k)) forged.winners.offer(k, state.winners.best_s(k), state.winners.where(k));
  }
  forged.winners.offer(to, s, p);
  return forged;
}

// Forgeries: a real checkpoint decoded, one field altered, encoded again with a valid checksum. Each is
// refused; the unaltered re-encoding is accepted.
TEST(CheckpointFormat, RefusesForgedContentsWithAValidChecksum) {
  const sweep_state real = *decode_checkpoint(sample_checkpoint());
  // The first slot with a winner. The search has no end test and relies on the sample holding at
  // least one.
  std::size_t first = 0;
  while (!real.winners.occupied(first)) ++first;
  // The next slot after `first` that has no winner: moving a genuine s and point there leaves the
  // slot number as the only thing wrong.
  const std::size_t empty = [&] {
    std::size_t k = first;
    while (real.winners.occupied(k)) ++k;
    return k;
  }();
  const double s = real.winners.best_s(first);
  const grid_point p = real.winners.where(first);
  const auto settings = [&real](auto change) {
    sweep_state forged = real;
    change(forged.settings);
    return forged;
  };
  const auto counted = [&real](std::uint64_t out_of_range) {
    sweep_state forged = real;
    forged.out_of_range = out_of_range;
    return forged;
  };
  grid_point past = p;
  // Indices on an axis run from 0 to count - 1, so with six values this sets 6, the smallest index
  // out of range.
  past.i[axis_gamma_0] = real.settings.axes[axis_gamma_0].count;
  grid_point other = p;
  // Flipping the lowest bit swaps 0 with 1, 2 with 3 and 4 with 5, so with six values the index
  // stays on its axis and only s can give the forgery away.
  other.i[axis_gamma_0] ^= 1;  // another point of the same block: its own s
  // Four units of 6^3 points make 864, the largest count accepted. The table refuses 865 and the
  // check after it accepts 864, which pins the limit exactly.
  const unsigned units = static_cast<unsigned>(real.finished.count());
  const struct {
    const char* what;
    sweep_state state;
  } cases[] = {
      {"vp window -1e308:1e308", settings([](sweep_settings& x) { x.vp_lo = -1e308, x.vp_hi = 1e308; })},
      {"vp window 0:5e-324", settings([](sweep_settings& x) { x.vp_lo = 0, x.vp_hi = 5e-324; })},
      {"vp window -0.5:-0.25", settings([](sweep_settings& x) { x.vp_lo = -0.5, x.vp_hi = -0.25; })},
      {"an axis of NaN", settings([](sweep_settings& x) { x.axes[axis_beta_0].hi = std::nan(""); })},
      {"winner s NaN", with_winner(real, first, first, std::nan(""), p)},
      {"winner s -inf", with_winner(real, first, first, -HUGE_VAL, p)},
      {"winner s one ulp below its point's", with_winner(real, first, first, std::nextafter(s, -1.0), p)},
      {"winner s of another point", with_winner(real, first, first, s + 1e-3, other)},
      {"winner in another slot", with_winner(real, first, empty, s, p)},
      {"winner index past its axis", with_winner(real, first, first, s, past)},
      {"out_of_range 2^64-1", counted(~std::uint64_t{0})},
      {"out_of_range one above the finished units' points", counted(std::uint64_t{units} * 6 * 6 * 6 + 1)},
  };
  EXPECT_TRUE(decode_checkpoint(encode_checkpoint(real)).ok());
  EXPECT_TRUE(decode_checkpoint(encode_checkpoint(counted(std::uint64_t{units} * 6 * 6 * 6))).ok());
  for (const auto& c : cases) {
    // The encoder writes a checksum that fits the forged contents, so no reseal is needed and a
    // refusal has to come from the check of the contents.
    const auto decoded = decode_checkpoint(encode_checkpoint(c.state));
    EXPECT_FALSE(decoded.ok()) << c.what;
    if (!decoded.ok()) {
      EXPECT_EQ(decoded.error(), "damaged (inconsistent contents)") << c.what;
    }
  }
}

}  // namespace

}  // namespace vpscan
