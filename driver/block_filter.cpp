// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "driver/block_filter.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <type_traits>

#include "driver/block_filter.hpp"
#include "driver/slot_table.hpp"
#include "model/figures.hpp"

HWY_BEFORE_NAMESPACE();
namespace block_filter_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "driver/block_bound-inl.h"
#include "driver/slot_position-inl.h"
#include "model/lane_arith-inl.h"

// vp, its scaled position and the bound test are the same templates as the scalar code, on IEEE
// vector add, subtract and multiply, so every lane's bits equal the scalar ones. A position inside
// (-1, slots) truncates toward zero to its slot; one outside (or NaN) reads the NaN sentinel at
// best_s[slots], which no bound test passes, so the block survives. Blocks first meet the cheap
// single-precision test against the envelope (twice the lanes, no lookup), which prunes only blocks
// the exact test would prune too; the rest meet the test against their own slot's best.
filter_progress surviving_blocks(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                 const double* best_s, std::size_t slots, block_index* out) {
  const hn::ScalableTag<float> f;
  const hn::RebindToSigned<decltype(f)> fi;
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di32;
  const std::size_t float_lanes = hn::Lanes(f);
  const std::size_t lanes = hn::Lanes(d);
  const coarse_grid& c = grid.coarse;
  const auto f_low = hn::Set(f, c.low);
  const auto f_high = hn::Set(f, c.high);
  const auto f_inverse_width = hn::Set(f, c.inverse_width);
  const auto f_three = hn::Set(f, 3.0f);
  const auto f_zero = hn::Zero(f);
  const auto intercepts = hn::LoadU(f, c.intercept);
  const auto slopes = hn::LoadU(f, c.slope);
  const auto scale = hn::Set(d, static_cast<double>(slots - 1));
  const auto half = hn::Set(d, 0.5);
  const auto three = hn::Set(d, 3.0);
  const auto below = hn::Set(d, -1.0);
  const auto above = hn::Set(d, static_cast<double>(slots));
  const auto zero = hn::Zero(d);
  HWY_ALIGN int32_t index[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double best_lanes[HWY_MAX_BYTES / sizeof(double)];
  // The envelope's segment of x is floor((x + 1.5) / width), clamped to [0, last]; plus 2^23 it is a
  // float whose low bits are that whole number.
  const auto f_one_and_half = hn::Set(f, 1.5f);
  const auto f_last_segment = hn::Set(f, c.last_segment);
  const auto f_segment_bias = hn::Set(f, 8388608.0f);
  std::size_t written = 0, exact_tested = 0;
  for (std::size_t r = row_begin; r < row_end; ++r) {
    const auto f_position0 = hn::Set(f, c.position0[r]);
    const auto f_share0 = hn::Set(f, c.share0[r]);
    const auto f_cos0 = hn::Set(f, c.cos0[r]);
    const auto f_sin0 = hn::Set(f, c.sin0[r]);
    // Rounding is monotone, so the row's positions lie between these two: the whole row is covered
    // when both are, and the loop below need not test each position.
    const bool row_covered = c.position0[r] + c.position1_min > c.low && c.position0[r] + c.position1_max < c.high;
    // The single-precision test of the group at `group`; in a covered row every x lies in
    // [-1, limit - 1], so its segment needs no clamp, and on targets whose lane permute reads only
    // the low bits of each index the bias bits need no mask.
    const auto f_lowest_position = hn::Set(f, c.position0[r] - c.position_slack);
    const auto coarse_prunes = [&](std::size_t group, auto covered_row) {
      const auto lowest = hn::Add(f_lowest_position, hn::LoadU(f, c.position1 + group));
      const auto x = hn::Floor(lowest);
      auto segment = hn::Floor(hn::Mul(hn::Add(x, f_one_and_half), f_inverse_width));
      if constexpr (!covered_row) segment = hn::Min(hn::Max(segment, f_zero), f_last_segment);
      auto lane_index = hn::BitCast(fi, hn::Add(segment, f_segment_bias));
#if HWY_TARGET != HWY_AVX2 && HWY_TARGET != HWY_AVX3 && HWY_TARGET != HWY_AVX3_DL
      lane_index = hn::And(lane_index, hn::Set(fi, static_cast<int32_t>(float_lanes - 1)));
#endif
      const auto which = hn::IndicesFromVec(f, lane_index);
      const auto roof = hn::Add(hn::TableLookupLanes(intercepts, which), hn::Mul(hn::TableLookupLanes(slopes, which), x));
      const auto test = block_bound_test(hn::Add(f_share0, hn::LoadU(f, c.share1 + group)), roof,
                                         hn::Add(f_cos0, hn::LoadU(f, c.cos1 + group)),
                                         hn::Add(f_sin0, hn::LoadU(f, c.sin1 + group)), f_three);
      const auto pruned = hn::And(hn::Gt(test.above, f_zero), hn::Gt(test.gap, f_zero));
      if constexpr (covered_row) return hn::AllTrue(f, pruned);
      const auto position = hn::Add(f_position0, hn::LoadU(f, c.position1 + group));
      return hn::AllTrue(f, hn::And(pruned, hn::And(hn::Gt(position, f_low), hn::Lt(position, f_high))));
    };
    for (std::size_t group = 0; group < grid.columns; group += float_lanes) {
      {
        const bool pruned = row_covered ? coarse_prunes(group, std::true_type{}) : coarse_prunes(group, std::false_type{});
        if (pruned) continue;
      }
      exact_tested += std::min(float_lanes, grid.columns - group);
      const auto vp_share = hn::Set(d, grid.vp_share0[r]);
      const auto bound0 = hn::Set(d, grid.bound0[r]);
      const auto cos0 = hn::Set(d, grid.cos0[r]);
      const auto sin0 = hn::Set(d, grid.sin0[r]);
      for (std::size_t j = group; j < group + float_lanes && j < grid.columns; j += lanes) {
        const auto vp = vp_finish(vp_share, hn::LoadU(d, grid.p1 + j), hn::LoadU(d, grid.c1 + j));
        const auto position = slot_position(vp, scale, half);
        const auto inside = hn::And(hn::Gt(position, below), hn::Lt(position, above));
        hn::Store(hn::DemoteTo(di32, hn::IfThenElse(inside, position, above)), di32, index);
        for (std::size_t lane = 0; lane < lanes; ++lane) best_lanes[lane] = best_s[index[lane]];
        const auto test = block_bound_test(hn::Add(bound0, hn::LoadU(d, grid.bound1 + j)), hn::Load(d, best_lanes),
                                           hn::Add(cos0, hn::LoadU(d, grid.cos1 + j)),
                                           hn::Add(sin0, hn::LoadU(d, grid.sin1 + j)), three);
        const auto pruned = hn::And(hn::Gt(test.above, zero), hn::Gt(test.gap, zero));
        if (hn::AllTrue(d, pruned)) continue;
        uint8_t bits[8] = {};
        hn::StoreMaskBits(d, hn::Not(pruned), bits);
        for (std::size_t lane = 0; lane < lanes && j + lane < grid.columns; ++lane) {
          if ((bits[lane / 8] >> (lane % 8)) & 1) {
            out[written++] = {static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(j + lane)};
          }
        }
      }
    }
    if (written > 0) return {written, r + 1, exact_tested};
  }
  return {0, row_end, exact_tested};
}

std::size_t envelope_segments() {
  const hn::ScalableTag<float> f;
  return hn::Lanes(f) < best_envelope::max_segments ? hn::Lanes(f) : best_envelope::max_segments;
}

}  // namespace HWY_NAMESPACE
}  // namespace block_filter_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "driver/block_bound-inl.h"

namespace block_filter_simd {
HWY_EXPORT(surviving_blocks);
HWY_EXPORT(envelope_segments);
}  // namespace block_filter_simd

std::size_t envelope_segments() { return HWY_DYNAMIC_DISPATCH(block_filter_simd::envelope_segments)(); }

filter_progress surviving_blocks(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                 const double* best_s, std::size_t slots, block_index* out) {
  return HWY_DYNAMIC_DISPATCH(block_filter_simd::surviving_blocks)(grid, row_begin, row_end, best_s, slots, out);
}

filter_progress surviving_blocks_scalar(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                        const double* best_s, std::size_t slots, block_index* out) {
  std::size_t written = 0;
  for (std::size_t r = row_begin; r < row_end; ++r) {
    for (std::size_t j = 0; j < grid.columns; ++j) {
      const auto k = slot_index(vp_finish(grid.vp_share0[r], grid.p1[j], grid.c1[j]), slots);
      const bound_test<double> test = block_bound_test(grid.bound0[r] + grid.bound1[j], best_s[k ? *k : slots],
                                                       grid.cos0[r] + grid.cos1[j], grid.sin0[r] + grid.sin1[j], 3.0);
      if (!(test.above > 0.0 && test.gap > 0.0)) {
        out[written++] = {static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(j)};
      }
    }
    if (written > 0) return {written, r + 1, (r + 1 - row_begin) * grid.columns};
  }
  return {0, row_end, (row_end - row_begin) * grid.columns};
}
#endif  // HWY_ONCE
