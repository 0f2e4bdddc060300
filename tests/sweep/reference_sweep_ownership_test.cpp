// Ownership of the literal sweep's heap records: one per point, at most one per slot plus the
// candidate alive at any moment, none left after the release. Global operator new and delete are
// replaced to count live blocks of sizeof(s_vp_tp) bytes while counting is on.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "sweep/reference_sweep.hpp"

namespace {

// Each block carries its size in a header, so that unsized delete knows what it frees.
constexpr std::size_t header_size = alignof(std::max_align_t);

struct record_counts {
  bool counting = false;
  std::int64_t live = 0;
  std::int64_t peak = 0;
  std::int64_t total = 0;
};
record_counts counts;

void* allocate(std::size_t size) {
  void* block = std::malloc(size + header_size);
  if (!block) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  if (counts.counting && size == sizeof(vpscan::s_vp_tp)) {
    ++counts.total;
    if (++counts.live > counts.peak) counts.peak = counts.live;
  }
  return static_cast<char*>(block) + header_size;
}

void deallocate(void* p) {
  if (!p) return;
  void* block = static_cast<char*>(p) - header_size;
  if (counts.counting && *static_cast<std::size_t*>(block) == sizeof(vpscan::s_vp_tp)) --counts.live;
  std::free(block);
}

void* allocate_or_throw(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}

void start_counting() { counts = record_counts{true, 0, 0, 0}; }

}  // namespace

void* operator new(std::size_t size) { return allocate_or_throw(size); }
void* operator new[](std::size_t size) { return allocate_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { deallocate(p); }
void operator delete[](void* p) noexcept { deallocate(p); }
void operator delete(void* p, std::size_t) noexcept { deallocate(p); }
void operator delete[](void* p, std::size_t) noexcept { deallocate(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { deallocate(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { deallocate(p); }

namespace vpscan {

namespace {

std::int64_t occupied(const slot_table& table) {
  std::int64_t n = 0;
  for (std::size_t k = 0; k < table.size(); ++k) n += table.at(k) != nullptr;
  return n;
}

TEST(SweepOwnership, HoldsAtMostOneRecordPerSlotPlusTheCandidate) {
  for (std::size_t slots : {std::size_t{1}, std::size_t{3}, std::size_t{10}}) {
    // The table's own array must not be mistaken for a record.
    ASSERT_NE(slots * sizeof(void*), sizeof(s_vp_tp));
    for (bool crossed : {false, true}) {
      SCOPED_TRACE(testing::Message() << "slots " << slots << ", crossed " << crossed);
      start_counting();
      sweep_result result = reference_sweep(uniform_settings(5, slots, crossed), nullptr);
      const record_counts after_sweep = counts;
      const std::int64_t held = occupied(result.table);
      result.table.release();
      const record_counts after_release = counts;
      counts.counting = false;

      EXPECT_EQ(after_sweep.total, 5 * 5 * 5 * 5 * 5);  // one heap record per grid point
      EXPECT_LE(after_sweep.peak, static_cast<std::int64_t>(slots) + 1);
      EXPECT_EQ(after_sweep.live, held);  // every displaced or losing record was released
      EXPECT_EQ(after_release.live, 0);
      EXPECT_EQ(result.table.size(), 0u);
    }
  }
}

TEST(SweepOwnership, MergingStretchesReleasesTheLosers) {
  start_counting();
  const sweep_settings settings = uniform_settings(5, 3);
  sweep_result merged = reference_sweep(settings, 0, 2, nullptr);
  merge_later(merged, reference_sweep(settings, 2, 5, nullptr));
  const std::int64_t live_after_merge = counts.live;
  const std::int64_t held = occupied(merged.table);
  merged.table.release();
  const std::int64_t live_after_release = counts.live;
  counts.counting = false;

  EXPECT_EQ(live_after_merge, held);
  EXPECT_EQ(live_after_release, 0);
}

}  // namespace

}  // namespace vpscan
