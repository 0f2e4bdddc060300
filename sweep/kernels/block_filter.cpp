// Compiled once per SIMD target by Highway's foreach_target; the best target runs.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sweep/kernels/block_filter.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
#include "hwy/highway.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "model/figures.hpp"
#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan {

HWY_BEFORE_NAMESPACE();
namespace block_filter_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#include "sweep/kernels/block_bound-inl.h"
#include "model/slot_position-inl.h"
#include "model/lane_arith-inl.h"

// vp, its scaled position and the bound test are the same templates as the scalar code, on IEEE
// vector add, subtract and multiply, so every lane's bits equal the scalar ones. A position inside
// (-1, slots) truncates toward zero to its slot; one outside (or NaN) reads the NaN sentinel at
// best_s[slots], which no bound test passes, so the block survives. Blocks first meet the cheap
// single-precision test against the envelope (twice the lanes, no lookup), which prunes only blocks
// the exact test would prune too; the rest meet the test against their own slot's best.
//
// The first test takes a block only when its lowest and highest positions have the same whole part
// x: the exact position p lies between them, so x <= p < x + 1 and its slot is slot(x) (with
// lowest > -1, as the cover requires for x = -1, p > -1 too). The envelope at x is then not below
// that slot's best.
//
// A half (or quarter) of a tile is a tile of its own (tile_of), so its test is as conservative as the
// tile's: a group a part prunes needs no row test in that part.

// Tiles (and halves) of at least twice this many rows are halved for the groups they cannot prune.
constexpr std::size_t least_half = 6;

// tile_of of the rows [begin, end), reading a vector of rows at a time: the least and largest of
// floats are exact in any order, and a NaN is reported by its flag (which makes the tile prune
// nothing) whatever the lanes' min and max make of it. The row arrays are padded (coarse_grid.hpp).
coarse_tile tile_in_lanes(const coarse_grid& c, std::size_t begin, std::size_t end) {
  const hn::ScalableTag<float> f;
  const std::size_t lanes = hn::Lanes(f);
  const auto most = hn::Set(f, HUGE_VALF), least = hn::Set(f, -HUGE_VALF);
  auto low = most, high = least, share = most, magnitude = hn::Zero(f);
  auto cos_low = most, cos_high = least, sin_low = most, sin_high = least;
  auto nan = hn::FirstN(f, 0);
  for (std::size_t r = begin; r < end; r += lanes) {
    const auto take = hn::FirstN(f, end - r);
    const auto p = hn::LoadU(f, c.position0 + r), sh = hn::LoadU(f, c.share0 + r);
    const auto co = hn::LoadU(f, c.cos0 + r), si = hn::LoadU(f, c.sin0 + r);
    low = hn::IfThenElse(take, hn::Min(low, p), low), high = hn::IfThenElse(take, hn::Max(high, p), high);
    share = hn::IfThenElse(take, hn::Min(share, sh), share);
    magnitude = hn::IfThenElse(take, hn::Max(magnitude, hn::Abs(sh)), magnitude);
    cos_low = hn::IfThenElse(take, hn::Min(cos_low, co), cos_low);
    cos_high = hn::IfThenElse(take, hn::Max(cos_high, co), cos_high);
    sin_low = hn::IfThenElse(take, hn::Min(sin_low, si), sin_low);
    sin_high = hn::IfThenElse(take, hn::Max(sin_high, si), sin_high);
    nan = hn::Or(nan, hn::And(take, hn::Or(hn::Or(hn::Ne(p, p), hn::Ne(sh, sh)), hn::Or(hn::Ne(co, co), hn::Ne(si, si)))));
  }
  const tile_rows_range t{hn::GetLane(hn::MinOfLanes(f, low)),      hn::GetLane(hn::MaxOfLanes(f, high)),
                          hn::GetLane(hn::MinOfLanes(f, share)),    hn::GetLane(hn::MaxOfLanes(f, magnitude)),
                          hn::GetLane(hn::MinOfLanes(f, cos_low)),  hn::GetLane(hn::MaxOfLanes(f, cos_high)),
                          hn::GetLane(hn::MinOfLanes(f, sin_low)),  hn::GetLane(hn::MaxOfLanes(f, sin_high)),
                          !hn::AllFalse(f, nan)};
  return tile_from(c, t);
}

// A line of the envelope over a vector of x: its segment and coefficients.
template <class V>
struct envelope_line {
  V segment, intercept, slope;
  V at(V y) const { return hn::Add(intercept, hn::Mul(slope, y)); }
};

// The filter, with (halve) or without halves of tiles: two functions, so that units whose tiles are
// too short to halve run the plain one, compiled as it is without them.
template <bool halve>
HWY_NOINLINE filter_progress filter_rows(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                         best_s_view best_s, std::size_t slots, block_index* out) {
  const hn::ScalableTag<float> f;
  const hn::RebindToSigned<decltype(f)> fi;
  const hn::ScalableTag<double> d;
  const hn::Rebind<int32_t, decltype(d)> di32;
  const std::size_t float_lanes = hn::Lanes(f);
  const std::size_t lanes = hn::Lanes(d);
  const coarse_grid& c = grid.coarse;
  const auto f_low = hn::Set(f, c.low);
  const auto f_high = hn::Set(f, c.high);
  const auto f_offset = hn::Set(f, c.offset);
  const auto f_inverse_width = hn::Set(f, c.inverse_width);
  const auto f_three = hn::Set(f, 3.0f);
  const auto f_zero = hn::Zero(f);
  const auto intercepts = hn::LoadU(f, c.intercept);
  const auto slopes = hn::LoadU(f, c.slope);
  const auto vp_lo = hn::Set(d, grid.window.lo);
  const auto scale = hn::Set(d, grid.window.scale);
  const auto half = hn::Set(d, 0.5);
  const auto three = hn::Set(d, 3.0);
  const auto below = hn::Set(d, -1.0);
  const auto above = hn::Set(d, static_cast<double>(slots));
  const auto zero = hn::Zero(d);
  HWY_ALIGN int32_t index[HWY_MAX_BYTES / sizeof(double)];
  HWY_ALIGN double best_lanes[HWY_MAX_BYTES / sizeof(double)];
  // The envelope's segment of x is floor((x + offset) * inverse_width), clamped to [0, last]; plus
  // 2^23 it is a float whose low bits are that whole number.
  const auto f_last_segment = hn::Set(f, c.last_segment);
  const auto f_segment_bias = hn::Set(f, 8388608.0f);
  // The segment of x under the envelope, floor((x + offset) * inverse_width), clamped to [0, last]
  // outside a covered row or tile, and its line's coefficients.
  const auto line_of = [&](auto x, auto covered) {
    auto segment = hn::Floor(hn::Mul(hn::Add(x, f_offset), f_inverse_width));
    if constexpr (!decltype(covered)::value) segment = hn::Min(hn::Max(segment, f_zero), f_last_segment);
    auto lane_index = hn::BitCast(fi, hn::Add(segment, f_segment_bias));
#if HWY_TARGET != HWY_AVX2 && HWY_TARGET != HWY_AVX3 && HWY_TARGET != HWY_AVX3_DL
    lane_index = hn::And(lane_index, hn::Set(fi, static_cast<int32_t>(float_lanes - 1)));
#endif
    const auto which = hn::IndicesFromVec(f, lane_index);
    return envelope_line<decltype(segment)>{segment, hn::TableLookupLanes(intercepts, which),
                                            hn::TableLookupLanes(slopes, which)};
  };
  const auto f_first = hn::Set(f, c.first);
  const auto f_width = hn::Set(f, c.width);
  const auto f_one = hn::Set(f, 1.0f);
  // Rows are taken a tile at a time when the columns' groups fit the list below.
  constexpr std::size_t most_groups = 1024;
  const std::size_t tile_rows = std::max<std::size_t>(grid.tile_rows, 1);
  const bool tiled = c.low < c.high && grid.columns <= most_groups * float_lanes;
  std::uint32_t open_groups[most_groups];
  // The parts of a tile when it is halved (parts of rows [part_begin[p], part_begin[p + 1])) and the
  // groups open in each.
  constexpr std::size_t most_parts = halve ? 4 : 1;
  std::uint32_t part_groups[most_parts][halve ? most_groups : 1];
  std::uint32_t part_open[most_parts];
  std::size_t part_begin[most_parts + 1];
  const auto group_count = static_cast<std::uint32_t>((grid.columns + float_lanes - 1) / float_lanes);
  std::size_t written = 0, exact_tested = 0;
  // The test of a range of rows (a tile, or a part of one) on a column group: the range's bound
  // against the largest line value over the whole x of the range, which spans one segment or two
  // neighbouring ones: a line's largest value over whole x in a range is at one of its ends, so the
  // ends of the range and, when it crosses into the next segment at x = b, the line of the first at
  // b - 1 and of the second at b. A group it prunes needs no row test.
  const auto range_test = [&](const coarse_tile& t) {
    return [&, t_lowest0 = hn::Set(f, t.lowest0), t_highest0 = hn::Set(f, t.highest0), t_share0 = hn::Set(f, t.share0),
            t_cos0 = hn::Set(f, t.cos0), t_sin0 = hn::Set(f, t.sin0)](std::size_t group, auto covered) {
      const auto position1 = hn::LoadU(f, c.position1 + group);
      const auto lowest = hn::Add(t_lowest0, position1);
      const auto highest = hn::Add(t_highest0, position1);
      const auto x_low = hn::Floor(lowest), x_high = hn::Floor(highest);
      const auto low_end = line_of(x_low, covered);
      const auto high_end = line_of(x_high, covered);
      const auto boundary = hn::Add(hn::Mul(high_end.segment, f_width), f_first);
      const auto crossing = hn::Max(low_end.at(hn::Sub(boundary, f_one)), high_end.at(boundary));
      const auto same = hn::Eq(low_end.segment, high_end.segment);
      const auto ends = hn::Max(low_end.at(x_low), high_end.at(x_high));
      const auto roof = hn::IfThenElse(same, ends, hn::Max(ends, crossing));
      const auto next = hn::Eq(hn::Add(low_end.segment, f_one), high_end.segment);
      const auto test = block_bound_test(hn::Add(t_share0, hn::LoadU(f, c.share1 + group)), roof,
                                         hn::Add(t_cos0, hn::LoadU(f, c.cos1 + group)),
                                         hn::Add(t_sin0, hn::LoadU(f, c.sin1 + group)), f_three);
      const auto pruned = hn::And(hn::Or(same, next), hn::And(hn::Gt(test.above, f_zero), hn::Gt(test.gap, f_zero)));
      if constexpr (decltype(covered)::value) return hn::AllTrue(f, pruned);
      return hn::AllTrue(f, hn::And(pruned, hn::And(hn::Gt(lowest, f_low), hn::Lt(highest, f_high))));
    };
  };
  // Rounding is monotone, so the range's lowest and highest positions lie between these: the range is
  // inside the cover when both are, and the test need not check each block.
  const auto range_covered = [&](const coarse_tile& t) {
    return t.lowest0 + c.position1_min > c.low && t.highest0 + c.position1_max < c.high;
  };
  for (std::size_t tile_begin = row_begin; tile_begin < row_end;) {
    const std::size_t tile_end = tiled ? std::min(tile_begin + tile_rows, row_end) : tile_begin + 1;
    // The tile test, for each column group.
    std::uint32_t open = 0;
    std::size_t parts = 1;
    const std::size_t tile_middle =
        halve && tile_end - tile_begin >= 2 * least_half ? tile_begin + (tile_end - tile_begin) / 2 : tile_end;
    if (tile_end - tile_begin > 1) {
      const coarse_tile t = tile_in_lanes(c, tile_begin, tile_end);
      const auto tile_prunes = range_test(t);
      const bool covered = range_covered(t);
      for (std::uint32_t g = 0; g < group_count; ++g) {
        const std::size_t group = std::size_t{g} * float_lanes;
        const bool pruned = covered ? tile_prunes(group, std::true_type{}) : tile_prunes(group, std::false_type{});
        if (!pruned) open_groups[open++] = g;
      }
      // The groups the tile cannot prune meet the same test on each half of a tile of at least
      // 2 least_half rows, and the groups a half cannot prune on each half of it in turn (down to
      // quarters); in each part only the groups its test cannot prune meet the row test.
      if (halve && tile_middle < tile_end && open > 0) {
        part_begin[0] = tile_begin, part_begin[1] = tile_end, part_open[0] = open;
        for (std::size_t k = 0; k < most_groups && k < open; ++k) part_groups[0][k] = open_groups[k];
        for (parts = 1; parts < most_parts;) {
          bool split = false;
          for (std::size_t p = 0; p < parts; ++p) split |= part_begin[p + 1] - part_begin[p] >= 2 * least_half && part_open[p] > 0;
          if (!split) break;
          // Each part p becomes parts 2p and 2p + 1 (a part too short to halve keeps its groups in
          // 2p and leaves 2p + 1 empty); from the last down, so that no list is read after it is written.
          for (std::size_t p = parts; p-- > 0;) {
            const std::size_t begin = part_begin[p], end = part_begin[p + 1];
            const std::size_t middle = end - begin >= 2 * least_half ? begin + (end - begin) / 2 : end;
            std::uint32_t kept[2] = {0, 0};
            for (int side = 1; side >= 0; --side) {
              const std::size_t from = side == 0 ? begin : middle, to = side == 0 ? middle : end;
              std::uint32_t* into = part_groups[2 * p + static_cast<std::size_t>(side)];
              if (from == to) continue;
              if (middle == end) {
                for (std::uint32_t k = 0; k < part_open[p]; ++k) into[k] = part_groups[p][k];
                kept[side] = part_open[p];
                continue;
              }
              const coarse_tile h = tile_in_lanes(c, from, to);
              const auto half_prunes = range_test(h);
              const bool h_covered = range_covered(h);
              for (std::uint32_t k = 0; k < part_open[p]; ++k) {
                const std::uint32_t g = part_groups[p][k];
                const std::size_t group = std::size_t{g} * float_lanes;
                const bool pruned =
                    h_covered ? half_prunes(group, std::true_type{}) : half_prunes(group, std::false_type{});
                if (!pruned) into[kept[side]++] = g;
              }
            }
            part_open[2 * p] = kept[0], part_open[2 * p + 1] = kept[1];
            part_begin[2 * p + 2] = end, part_begin[2 * p + 1] = middle, part_begin[2 * p] = begin;
          }
          parts *= 2;
        }
      }
    }
    const bool every_group = tile_end - tile_begin == 1;
    for (std::size_t r = tile_begin; r < tile_end; ++r) {
      const float lowest0 = c.position0[r] - c.position_slack, highest0 = c.position0[r] + c.position_slack;
      const auto f_lowest0 = hn::Set(f, lowest0);
      const auto f_highest0 = hn::Set(f, highest0);
      const auto f_share0 = hn::Set(f, c.share0[r]);
      const auto f_cos0 = hn::Set(f, c.cos0[r]);
      const auto f_sin0 = hn::Set(f, c.sin0[r]);
      // Rounding is monotone, so the row's lowest and highest positions lie between these: the
      // whole row is inside the cover when both are, and the test need not check each block.
      const bool row_covered = lowest0 + c.position1_min > c.low && highest0 + c.position1_max < c.high;
      // The row test of the group at `group`.
      const auto coarse_prunes = [&](std::size_t group, auto covered) {
        const auto position1 = hn::LoadU(f, c.position1 + group);
        const auto lowest = hn::Add(f_lowest0, position1);
        const auto highest = hn::Add(f_highest0, position1);
        const auto x = hn::Floor(lowest);
        const auto one_slot = hn::Eq(x, hn::Floor(highest));
        const auto test = block_bound_test(hn::Add(f_share0, hn::LoadU(f, c.share1 + group)), line_of(x, covered).at(x),
                                           hn::Add(f_cos0, hn::LoadU(f, c.cos1 + group)),
                                           hn::Add(f_sin0, hn::LoadU(f, c.sin1 + group)), f_three);
        const auto pruned = hn::And(one_slot, hn::And(hn::Gt(test.above, f_zero), hn::Gt(test.gap, f_zero)));
        if constexpr (decltype(covered)::value) return hn::AllTrue(f, pruned);
        return hn::AllTrue(f, hn::And(pruned, hn::And(hn::Gt(lowest, f_low), hn::Lt(highest, f_high))));
      };
      std::size_t part = 0;
      if (halve && parts > 1) {
        while (r >= part_begin[part + 1]) ++part;
      }
      const std::uint32_t* groups = halve && parts > 1 ? part_groups[part] : open_groups;
      const std::uint32_t tested = every_group ? group_count : halve && parts > 1 ? part_open[part] : open;
      for (std::uint32_t k = 0; k < tested; ++k) {
        const std::size_t group = std::size_t{every_group ? k : groups[k]} * float_lanes;
        {
          const bool pruned =
              row_covered ? coarse_prunes(group, std::true_type{}) : coarse_prunes(group, std::false_type{});
          if (pruned) continue;
        }
        exact_tested += std::min(float_lanes, grid.columns - group);
        const auto vp_share = hn::Set(d, grid.vp_share0[r]);
        const auto bound0 = hn::Set(d, grid.bound0[r]);
        const auto cos0 = hn::Set(d, grid.cos0[r]);
        const auto sin0 = hn::Set(d, grid.sin0[r]);
        for (std::size_t j = group; j < group + float_lanes && j < grid.columns; j += lanes) {
          const auto vp = vp_finish(vp_share, hn::LoadU(d, grid.p1 + j), hn::LoadU(d, grid.c1 + j));
          const auto position = slot_position(vp, vp_lo, scale, half);
          const auto inside = hn::And(hn::Gt(position, below), hn::Lt(position, above));
          hn::Store(hn::DemoteTo(di32, hn::IfThenElse(inside, position, above)), di32, index);
#pragma GCC unroll 8
          for (std::size_t lane = 0; lane < lanes; ++lane) best_lanes[lane] = best_s[static_cast<std::uint32_t>(index[lane])];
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
    tile_begin = tile_end;
  }
  return {0, row_end, exact_tested};
}

// Units whose tiles have at least 2 least_half rows take the form that halves them.
filter_progress surviving_blocks(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                 best_s_view best_s, std::size_t slots, block_index* out) {
  return grid.tile_rows >= 2 * least_half ? filter_rows<true>(grid, row_begin, row_end, best_s, slots, out)
                                          : filter_rows<false>(grid, row_begin, row_end, best_s, slots, out);
}

std::size_t envelope_segments() {
  const hn::ScalableTag<float> f;
  return hn::Lanes(f) < best_envelope::max_segments ? hn::Lanes(f) : best_envelope::max_segments;
}

}  // namespace HWY_NAMESPACE
}  // namespace block_filter_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "sweep/kernels/block_bound-inl.h"

namespace block_filter_simd {
HWY_EXPORT(surviving_blocks);
HWY_EXPORT(envelope_segments);
}  // namespace block_filter_simd

std::size_t tile_rows_for(std::size_t rows) {
  const double t = 0.8 * std::sqrt(static_cast<double>(rows));
  return t < 8.0 ? 8 : t > 32.0 ? 32 : static_cast<std::size_t>(t);
}

std::size_t envelope_segments() {
  using namespace block_filter_simd;  // see surviving_blocks
  return HWY_DYNAMIC_DISPATCH(envelope_segments)();
}

filter_progress surviving_blocks(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                 best_s_view best_s, std::size_t slots, block_index* out) {
  // HWY_DYNAMIC_DISPATCH names the kernel as its HWY_EXPORT did, unqualified: with one target
  // compiled (-march=native) it reads HWY_NAMESPACE::surviving_blocks, found through this directive.
  using namespace block_filter_simd;
  return HWY_DYNAMIC_DISPATCH(surviving_blocks)(grid, row_begin, row_end, best_s, slots, out);
}

filter_progress surviving_blocks_scalar(const block_grid& grid, std::size_t row_begin, std::size_t row_end,
                                        best_s_view best_s, std::size_t slots, block_index* out) {
  std::size_t written = 0;
  for (std::size_t r = row_begin; r < row_end; ++r) {
    for (std::size_t j = 0; j < grid.columns; ++j) {
      const auto k = slot_index(vp_finish(grid.vp_share0[r], grid.p1[j], grid.c1[j]), grid.window);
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

}  // namespace vpscan
