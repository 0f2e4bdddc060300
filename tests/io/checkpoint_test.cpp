// The checkpoint format: a round trip keeps every field, and damaged files are refused with the reason.

#include <gtest/gtest.h>

#include <chrono>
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
  sweep_state state(uniform_settings(6, 40, true, moment_mode::accurate));
  std::vector<std::uint64_t> units{1, 7, 20, 35};
  listed_units source(units);
  sweep_job job(state, 1, source);
  job.wait_for(std::chrono::minutes(1));
  state = job.state();
  state.out_of_range = 123456789;
  return encode_checkpoint(state);
}

void put_u64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t v) {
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
  EXPECT_EQ(state.out_of_range, 123456789u);
  EXPECT_EQ(encode_checkpoint(state), bytes);
}

TEST(CheckpointFormat, RefusesDamagedFilesWithTheReason) {
  const std::vector<unsigned char> good = sample_checkpoint();
  // The settings start with a_0's range: lo and hi (doubles), then its count (u32).
  constexpr std::size_t settings_at = 20, a0_count_at = settings_at + 16, units_at = settings_at + 126,
                        bitmap_at = units_at + 8;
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
      {"another version", edited([](auto& b) { b[8] = 2; }), "checkpoint version 2, this program reads version 1"},
      {"last byte missing", {good.begin(), good.end() - 1}, "truncated"},
      {"first half only", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, "truncated"},
      {"a byte appended", edited([](auto& b) { b.push_back(0); }), "damaged (wrong length)"},
      {"a flipped bit", edited([](auto& b) { b[b.size() - 20] ^= 4; }), "damaged (checksum mismatch)"},
      {"a flipped count", edited([](auto& b) { b[a0_count_at] ^= 1; }), "damaged (checksum mismatch)"},
      {"grid index past the axis", edited([](auto& b) { put_u64(b, b.size() - 8 - 8, 0xffffffffffffffffu); reseal(b); }),
       "damaged (inconsistent contents)"},
      {"unit past the grid", edited([](auto& b) { b[bitmap_at + 4] = 0x80; reseal(b); }), "damaged (inconsistent contents)"},
      {"an axis of no values", edited([](auto& b) { b[a0_count_at] = 0; reseal(b); }), "damaged (inconsistent contents)"},
      {"an axis from 1 down to 0.5", edited([](auto& b) {
         b[settings_at + 6] = 0xf0, b[settings_at + 7] = 0x3f;    // lo = 1
         b[settings_at + 14] = 0xe0, b[settings_at + 15] = 0x3f;  // hi = 0.5
         reseal(b);
       }),
       "damaged (inconsistent contents)"},
      {"a vp window up to 2", edited([](auto& b) {
         b[settings_at + 122] = 0x00, b[settings_at + 123] = 0x40;  // vp_hi = 2
         reseal(b);
       }),
       "damaged (inconsistent contents)"},
      {"no slots", edited([](auto& b) { put_u64(b, settings_at + 100, 0); reseal(b); }), "damaged (inconsistent contents)"},
  };
  for (const auto& c : cases) {
    const auto decoded = decode_checkpoint(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.what;
    EXPECT_EQ(decoded.error(), c.reason) << c.what;
  }
}

}  // namespace

}  // namespace vpscan
