// The frontier checkpoint format: a search's finished slots come back bit for bit, and damaged or
// forged files are refused with one reason.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "io/checkpoint.hpp"
#include "io/frontier_checkpoint.hpp"

namespace vpscan {

namespace {

// A search small enough for a test, yet with slots of every status: the tolerance of 1e-3 lets
// some be certified, while the budget of 3000 boxes leaves others open. The round trip test checks
// that all three statuses occur, so new numbers here must keep them.
frontier_settings small_search(bool crossed) {
  frontier_settings s;
  s.slots = 7;
  s.vp_low = 0.0;
  s.vp_high = 0.2;
  s.crossed = crossed;
  s.tolerance = 1e-3;
  s.max_boxes = 3000;
  return s;
}

// Comparing bits is stricter than ==, which takes 0.0 and -0.0 as equal, and it also lets a NaN
// match itself.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

void expect_same_slot(const frontier_slot& a, const frontier_slot& b) {
  EXPECT_EQ(a.slot, b.slot);
  EXPECT_EQ(bits(a.vp_range.lo), bits(b.vp_range.lo));
  EXPECT_EQ(bits(a.vp_range.hi), bits(b.vp_range.hi));
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(bits(a.lower), bits(b.lower));
  EXPECT_EQ(a.boxes, b.boxes);
  // Both must have a point or both lack one; only then may the code below read the two of them.
  ASSERT_EQ(a.point.has_value(), b.point.has_value());
  if (!a.point) return;
  // A record stores four coordinates, so at least three of these seven values are worked out again
  // by the decoder and must still agree to the last bit.
  for (const auto& [x, y] : {std::pair{a.point->s, b.point->s}, std::pair{a.point->vp, b.point->vp},
                             std::pair{a.point->a[0], b.point->a[0]}, std::pair{a.point->b[1], b.point->b[1]},
                             std::pair{a.point->beta[0], b.point->beta[0]}, std::pair{a.point->gamma[0], b.point->gamma[0]},
                             std::pair{a.point->gamma[1], b.point->gamma[1]}}) {
    EXPECT_EQ(bits(x), bits(y));
  }
}

// The length field and checksum made right again after an edit, as a forger would.
std::vector<unsigned char> resealed(std::vector<unsigned char> bytes) {
  const std::size_t body = bytes.size() - 8;
  // Bytes 12 to 19 hold the length of the whole file, checksum included, lowest byte first. They
  // are set before the sum is taken, because the sum covers them.
  for (std::size_t i = 0; i < 8; ++i) bytes[12 + i] = static_cast<unsigned char>(std::uint64_t{bytes.size()} >> (8 * i));
  const std::uint64_t sum = fnv1a_64(bytes.data(), body);
  for (std::size_t i = 0; i < 8; ++i) bytes[body + i] = static_cast<unsigned char>(sum >> (8 * i));
  return bytes;
}

}  // namespace

// Every status (certified, open for the budget, empty outside the reachable vp) of both pairings
// comes back as the search gave it, point rebuilt to the same bits; a slot list may have gaps.
TEST(FrontierCheckpoint, FinishedSlotsComeBackBitForBit) {
  for (const bool crossed : {false, true}) {
    SCOPED_TRACE(crossed);
    frontier_settings settings = small_search(crossed);
    const frontier_result result = search_frontier(settings);
    std::vector<frontier_slot> kept;
    for (const frontier_slot& slot : result.slots) {
      // Leaving out slot 2 makes the gap in the list: the decoder has to go by the slot numbers,
      // not by the position of a record.
      if (slot.slot != 2) kept.push_back(slot);
    }
    const checked<frontier_checkpoint> back = decode_frontier_checkpoint(encode_frontier_checkpoint(settings, kept));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(frontier_settings_difference(back->settings, settings), "");
    ASSERT_EQ(back->finished.size(), kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) expect_same_slot(back->finished[i], kept[i]);
    // Indexed by the numeric value of the status, 0 to 2, to make sure that the comparison above
    // has met each of them.
    bool statuses[3] = {};
    for (const frontier_slot& slot : kept) statuses[static_cast<int>(slot.status)] = true;
    EXPECT_TRUE(statuses[0] && statuses[1] && statuses[2]) << "the fixture should hold slots of every status";
  }
  // The smallest records: slots without a point only, and none at all.
  const frontier_settings settings = small_search(false);
  const frontier_result result = search_frontier(settings);
  std::vector<frontier_slot> empty_only;
  for (const frontier_slot& slot : result.slots) {
    if (slot.status == slot_status::empty) empty_only.push_back(slot);
  }
  // With two or more records without a point, the second is found only if the first is read as 26
  // bytes long.
  ASSERT_GE(empty_only.size(), 2u);
  const checked<frontier_checkpoint> empty = decode_frontier_checkpoint(encode_frontier_checkpoint(settings, empty_only));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty->finished.size(), empty_only.size());
  // No records at all: header 20, settings 41, count 8 and checksum 8 make a file of 77 bytes.
  const checked<frontier_checkpoint> none = decode_frontier_checkpoint(encode_frontier_checkpoint(settings, {}));
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->finished.empty());
}

TEST(FrontierCheckpoint, DamagedAndForgedFilesAreRefused) {
  const frontier_settings settings = small_search(false);
  const frontier_result result = search_frontier(settings);
  const std::vector<unsigned char> good = encode_frontier_checkpoint(settings, result.slots);
  // Offsets: header 20, settings 41 (slots 8, window 16, pairing 1, tolerance 8, max boxes 8), the
  // count 8, then the first slot: number 8, status 1, L 8, boxes 8, has point 1, 4 coordinates.
  constexpr std::size_t settings_at = 20, first_slot = 20 + 41 + 8;
  const auto put_f64 = [](std::vector<unsigned char>& b, std::size_t at, double x) {
    for (std::size_t i = 0; i < 8; ++i) b[at + i] = static_cast<unsigned char>(bits(x) >> (8 * i));
  };
  // Records differ in length, so the offset is summed over the slots before k: 26 bytes without a
  // point, 58 with one, as four coordinates add 32. Slot 0 starts at 69, so slot 1 starts at 127
  // if slot 0 has a point and at 95 if not. Within a record the status is at 8, L at 9, the boxes
  // at 17 and the coordinates from 26.
  const auto slot_at = [&](std::size_t k) {  // the offset of slot k's record
    std::size_t at = first_slot;
    for (std::size_t j = 0; j < k; ++j) at += result.slots[j].point ? 58u : 26u;
    return at;
  };
  // The first certified slot, for the case that lowers its L to -1 and leaves the status as it is.
  // The search relies on the fixture having one.
  std::size_t certified = 0;
  while (result.slots[certified].status != slot_status::certified) ++certified;
  const struct {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> edit;
    // True where the edit has to get past the length and checksum tests to reach the check of the
    // contents; false where those earlier tests, or the ones on the header, are what should refuse
    // the file.
    bool reseal;
    std::string reason;
  } cases[] = {
      {"empty", [](auto& b) { b.clear(); }, false, "not a vpexplore frontier checkpoint"},
      {"a scan's checkpoint", [](auto& b) { b[6] = 'C', b[7] = 'P'; }, false, "not a vpexplore frontier checkpoint"},
      {"cut in the header", [](auto& b) { b.erase(b.begin() + 10, b.end()); }, false, "truncated"},
      {"cut in the body", [](auto& b) { b.erase(b.end() - 9, b.end()); }, false, "truncated"},
      {"a byte more", [](auto& b) { b.push_back(0); }, false, "damaged (wrong length)"},
      {"a later version", [](auto& b) { b[8] = 7; }, false, "frontier checkpoint version 7, this program reads version 1"},
      {"a flipped bit", [&](auto& b) { b[slot_at(1) + 10] ^= 4; }, false, "damaged (checksum mismatch)"},
      {"no slots", [&](auto& b) { b[settings_at] = 0; }, true, "damaged (inconsistent contents)"},
      {"a pairing 2", [&](auto& b) { b[settings_at + 24] = 2; }, true, "damaged (inconsistent contents)"},
      {"tolerance 0", [&](auto& b) { put_f64(b, settings_at + 25, 0.0); }, true, "damaged (inconsistent contents)"},
      {"window reversed", [&](auto& b) { put_f64(b, settings_at + 8, 0.7); }, true, "damaged (inconsistent contents)"},
      {"more slots than M", [&](auto& b) { b[first_slot - 8] = 8; }, true, "damaged (inconsistent contents)"},
      {"slots out of order", [&](auto& b) { b[slot_at(1)] = 0; }, true, "damaged (inconsistent contents)"},
      {"slot past M", [&](auto& b) { b[slot_at(6)] = 7; }, true, "damaged (inconsistent contents)"},
      {"status 3", [&](auto& b) { b[slot_at(1) + 8] = 3; }, true, "damaged (inconsistent contents)"},
      {"L above U", [&](auto& b) { put_f64(b, slot_at(1) + 9, 1.0); }, true, "damaged (inconsistent contents)"},
      {"L NaN", [&](auto& b) { put_f64(b, slot_at(1) + 9, std::numeric_limits<double>::quiet_NaN()); }, true,
       "damaged (inconsistent contents)"},
      {"no boxes", [&](auto& b) { b[slot_at(1) + 17] = 0, b[slot_at(1) + 18] = 0; }, true,
       "damaged (inconsistent contents)"},
      {"certified beyond the tolerance", [&](auto& b) { put_f64(b, slot_at(certified) + 9, -1.0); }, true,
       "damaged (inconsistent contents)"},
      {"a point of another slot", [&](auto& b) { put_f64(b, slot_at(1) + 26, 0.0); }, true,
       "damaged (inconsistent contents)"},
      {"a coordinate above 1", [&](auto& b) { put_f64(b, slot_at(1) + 26 + 16, 1.5); }, true,
       "damaged (inconsistent contents)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each edit works on its own copy, and resealing comes after it, since the length and the sum
    // must fit the edited bytes.
    std::vector<unsigned char> bytes = good;
    c.edit(bytes);
    if (c.reseal) bytes = resealed(bytes);
    const checked<frontier_checkpoint> decoded = decode_frontier_checkpoint(bytes);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.reason);
  }
  // If resealing itself spoiled a file, each resealed case above would be refused whatever its
  // edit did; this shows that the edits are the cause.
  EXPECT_TRUE(decode_frontier_checkpoint(resealed(good)).ok()) << "resealing alone changes nothing";
}

TEST(FrontierCheckpoint, SettingsDifferenceNamesTheOption) {
  // The settings as stored in the file. In each message the wanted value comes first and the
  // stored one second.
  const frontier_settings file = small_search(false);
  const struct {
    std::function<void(frontier_settings&)> change;
    // Doubles appear with up to 17 significant digits, enough to tell any two apart, so 0.2 shows
    // as 0.20000000000000001. An empty text means no difference, which also holds when only the
    // threads and the time limit change.
    std::string said;
  } cases[] = {
      {[](auto&) {}, ""},
      {[](auto& s) { s.slots = 9; }, "--slots 9 against 7 in the checkpoint"},
      {[](auto& s) { s.vp_high = 1.0; }, "--vp-range 0:1 against 0:0.20000000000000001 in the checkpoint"},
      {[](auto& s) { s.crossed = true; }, "--pairing crossed against direct in the checkpoint"},
      {[](auto& s) { s.tolerance = 1e-9; },
       "--tolerance 1.0000000000000001e-09 against 0.001 in the checkpoint"},
      {[](auto& s) { s.max_boxes = 10; }, "--max-boxes 10 against 3000 in the checkpoint"},
      {[](auto& s) { s.threads = 8, s.time_limit = 5.0; }, ""},
  };
  for (const auto& c : cases) {
    // Starts from the file's own settings, so the change under test is the only one that can be
    // named.
    frontier_settings wanted = file;
    c.change(wanted);
    EXPECT_EQ(frontier_settings_difference(file, wanted), c.said);
  }
}

}  // namespace vpscan
