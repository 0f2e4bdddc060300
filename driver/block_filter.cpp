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
#include "model/vp_finish-inl.h"

// vp, its scaled position and the bound test are the same templates as the scalar code, on IEEE
// vector add, subtract and multiply, so every lane's bits equal the scalar ones. A position inside
// (-1, slots) truncates toward zero to its slot; one outside (or NaN) reads the NaN sentinel at
// best_s[slots], which no bound test passes, so the block survives.
std::size_t surviving_blocks(const block_row& row, const double* best_s, std::size_t slots, std::uint32_t* out) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di32;
  const std::size_t lanes = hn::Lanes(d);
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
  const auto env0 = hn::Set(d, row.envelope.c0);
  const auto env1 = hn::Set(d, row.envelope.c1);
  const auto env2 = hn::Set(d, row.envelope.c2);
  const auto env_limit = hn::Set(d, row.envelope.limit);
  HWY_ALIGN int32_t index[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double best_lanes[HWY_MAX_BYTES / sizeof(double)];
  std::size_t written = 0;
  for (std::size_t j = 0; j < row.count; j += lanes) {
    const auto vp = vp_finish(vp_share, hn::LoadU(d, row.p1 + j), hn::LoadU(d, row.c1 + j));
    const auto position = slot_position(vp, scale, half);
    const auto share = hn::Add(bound_share, hn::LoadU(d, row.bound1 + j));
    const auto cos_sum = hn::Add(cos0, hn::LoadU(d, row.cos1 + j));
    const auto sin_sum = hn::Add(sin0, hn::LoadU(d, row.sin1 + j));
    // First against the envelope, which needs no lookup; it covers positions in (-1, limit).
    const auto roof = hn::Add(env0, hn::Mul(position, hn::Add(env1, hn::Mul(position, env2))));
    const auto rough = block_bound_test(share, roof, cos_sum, sin_sum, three);
    const auto covered = hn::And(hn::Gt(position, below), hn::Lt(position, env_limit));
    if (hn::AllTrue(d, hn::And(covered, hn::And(hn::Gt(rough.above, zero), hn::Gt(rough.gap, zero))))) continue;
    // Then against each lane's own slot.
    const auto inside = hn::And(hn::Gt(position, below), hn::Lt(position, above));
    hn::Store(hn::DemoteTo(di32, hn::IfThenElse(inside, position, above)), di32, index);
    for (std::size_t lane = 0; lane < lanes; ++lane) best_lanes[lane] = best_s[index[lane]];
    const auto test = block_bound_test(share, hn::Load(d, best_lanes), cos_sum, sin_sum, three);
    const auto pruned = hn::And(hn::Gt(test.above, zero), hn::Gt(test.gap, zero));
    if (hn::AllTrue(d, pruned)) continue;
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, hn::Not(pruned), bits);
    for (std::size_t lane = 0; lane < lanes && j + lane < row.count; ++lane) {
      if ((bits[lane / 8] >> (lane % 8)) & 1) out[written++] = static_cast<std::uint32_t>(j + lane);
    }
  }
  return written;
}

}  // namespace HWY_NAMESPACE
}  // namespace block_filter_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "driver/block_bound-inl.h"

namespace block_filter_simd {
HWY_EXPORT(surviving_blocks);
}  // namespace block_filter_simd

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
