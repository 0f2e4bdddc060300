// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "driver/block_filter.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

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
std::size_t surviving_blocks(const block_row& row, const double* best_s, std::size_t slots, std::uint32_t* out) {
  const hn::ScalableTag<float> f;
  const hn::RebindToSigned<decltype(f)> fi;
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di32;
  const std::size_t float_lanes = hn::Lanes(f);
  const std::size_t lanes = hn::Lanes(d);
  const coarse_row& c = row.coarse;
  const auto f_position0 = hn::Set(f, c.position0);
  const auto f_share0 = hn::Set(f, c.share0);
  const auto f_cos0 = hn::Set(f, c.cos0);
  const auto f_sin0 = hn::Set(f, c.sin0);
  const auto f_slack = hn::Set(f, c.position_slack);
  const auto f_low = hn::Set(f, c.low);
  const auto f_high = hn::Set(f, c.high);
  const auto f_index_scale = hn::Set(f, c.index_scale);
  const auto f_last_segment = hn::Set(f, c.last_segment);
  const auto f_one = hn::Set(f, 1.0f);
  const auto f_three = hn::Set(f, 3.0f);
  const auto f_zero = hn::Zero(f);
  const auto intercepts = hn::LoadU(f, c.intercept);
  const auto slopes = hn::LoadU(f, c.slope);
  const auto vp_share = hn::Set(d, row.vp_share);
  const auto bound_share = hn::Set(d, row.bound_share);
  const auto cos0 = hn::Set(d, row.cos0);
  const auto sin0 = hn::Set(d, row.sin0);
  const auto scale = hn::Set(d, static_cast<double>(slots - 1));
  const auto half = hn::Set(d, 0.5);
  const auto three = hn::Set(d, 3.0);
  const auto below = hn::Set(d, -1.0);
  const auto above = hn::Set(d, static_cast<double>(slots));
  const auto zero = hn::Zero(d);
  HWY_ALIGN int32_t index[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double best_lanes[HWY_MAX_BYTES / sizeof(double)];
  std::size_t written = 0;
  for (std::size_t group = 0; group < row.count; group += float_lanes) {
    {
      const auto position = hn::Add(f_position0, hn::LoadU(f, c.position1 + group));
      const auto x = hn::Floor(hn::Sub(position, f_slack));
      const auto segment = hn::Min(hn::Max(hn::Mul(hn::Add(x, f_one), f_index_scale), f_zero), f_last_segment);
      const auto which = hn::IndicesFromVec(f, hn::ConvertTo(fi, segment));
      const auto roof = hn::Add(hn::TableLookupLanes(intercepts, which), hn::Mul(hn::TableLookupLanes(slopes, which), x));
      const auto test = block_bound_test(hn::Add(f_share0, hn::LoadU(f, c.share1 + group)), roof,
                                         hn::Add(f_cos0, hn::LoadU(f, c.cos1 + group)),
                                         hn::Add(f_sin0, hn::LoadU(f, c.sin1 + group)), f_three);
      const auto covered = hn::And(hn::Gt(position, f_low), hn::Lt(position, f_high));
      if (hn::AllTrue(f, hn::And(covered, hn::And(hn::Gt(test.above, f_zero), hn::Gt(test.gap, f_zero))))) continue;
    }
    for (std::size_t j = group; j < group + float_lanes && j < row.count; j += lanes) {
      const auto vp = vp_finish(vp_share, hn::LoadU(d, row.p1 + j), hn::LoadU(d, row.c1 + j));
      const auto position = slot_position(vp, scale, half);
      const auto inside = hn::And(hn::Gt(position, below), hn::Lt(position, above));
      hn::Store(hn::DemoteTo(di32, hn::IfThenElse(inside, position, above)), di32, index);
      for (std::size_t lane = 0; lane < lanes; ++lane) best_lanes[lane] = best_s[index[lane]];
      const auto test = block_bound_test(hn::Add(bound_share, hn::LoadU(d, row.bound1 + j)), hn::Load(d, best_lanes),
                                         hn::Add(cos0, hn::LoadU(d, row.cos1 + j)),
                                         hn::Add(sin0, hn::LoadU(d, row.sin1 + j)), three);
      const auto pruned = hn::And(hn::Gt(test.above, zero), hn::Gt(test.gap, zero));
      if (hn::AllTrue(d, pruned)) continue;
      uint8_t bits[8] = {};
      hn::StoreMaskBits(d, hn::Not(pruned), bits);
      for (std::size_t lane = 0; lane < lanes && j + lane < row.count; ++lane) {
        if ((bits[lane / 8] >> (lane % 8)) & 1) out[written++] = static_cast<std::uint32_t>(j + lane);
      }
    }
  }
  return written;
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

std::size_t surviving_blocks(const block_row& row, const double* best_s, std::size_t slots, std::uint32_t* out) {
  return HWY_DYNAMIC_DISPATCH(block_filter_simd::surviving_blocks)(row, best_s, slots, out);
}

std::size_t surviving_blocks_scalar(const block_row& row, const double* best_s, std::size_t slots,
                                    std::uint32_t* out) {
  std::size_t written = 0;
  for (std::size_t j = 0; j < row.count; ++j) {
    const auto k = slot_index(vp_finish(row.vp_share, row.p1[j], row.c1[j]), slots);
    const bound_test<double> test = block_bound_test(row.bound_share + row.bound1[j], best_s[k ? *k : slots],
                                                     row.cos0 + row.cos1[j], row.sin0 + row.sin1[j], 3.0);
    if (!(test.above > 0.0 && test.gap > 0.0)) out[written++] = static_cast<std::uint32_t>(j);
  }
  return written;
}
#endif  // HWY_ONCE
