#include "sweep/fast_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "model/figures.hpp"
#include "sweep/filter_counts.hpp"
#include "sweep/grid_tree.hpp"
#include "sweep/kernels/best_envelope.hpp"
#include "sweep/kernels/block_filter.hpp"
#include "sweep/kernels/block_minimum.hpp"
#include "sweep/kernels/coarse_grid.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/sweep_state.hpp"
#include "sweep/table_seed.hpp"
#include "sweep/unit_kernel.hpp"
#include "sweep/unit_terms.hpp"
#include "sweep/winner_table.hpp"

// How the fast sweep reaches the literal sweep's table.
//
// Hoisting. a_1 and b_1 depend on (a_0, b_0) only; P_i, C_i and the gamma-free products of T_i on
// (a_0, b_0, beta_i); vp, and so the slot, on (a_0, b_0, beta_0, beta_1). Every piece is computed by
// the model's own functions in the record's order of operations, so each point's s and vp are the
// record's bits. A block is the points that share a slot and differ in gamma_0 only.
//
// Ranges. Nothing here assumes equal axes, the ends 0 and 1 or a slot window: every value comes
// from the axes (any range within [0, 1], any count from 1), every slot from the window's rule, and
// the bounds below hold for any gamma in [0, 1], so for any sub-range of it.
//
// Pruning. With gamma = (1 + cos t) / 2 for t in [0, pi], sqrt(gamma (1 - gamma)) = sin(t) / 2 and
//   T_i = 1.5 (A_i + B_i) + ((A_i - B_i) / 2) cos t + (E_i / 2) sin t,
// A_i = a_i^2 beta_i, B_i = b_i^2 (1 - beta_i), E_i = 2 a_i b_i sqrt(beta_i (1 - beta_i)); the crossed
// pairing gives component 1 the fraction 1 - gamma, which flips the sign of its cosine term. So
// T_0 + T_1 <= K + sqrt(alpha^2 + beta^2) with K, alpha and beta sums of the two components' terms,
// and s = 1/3 + P_0 + P_1 - (T_0 + T_1) / 3 has a lower bound for every gamma in [0, 1] that the
// block filter tests without a square root. A block whose lower bound is strictly above its slot's
// current best s holds no point that could replace the winner, now or later (the best only
// decreases), so skipping it never changes the table.
//
// Margin. The bound subtracts a margin far above the rounding of s (component_columns.cpp).
//
// Seeding. Before the sweep, a few seed units (table_seed.hpp) are swept into the table (by the
// threads of a sweep_job, into their shared table), so the filter prunes against a
// near-final best from nearly its first unit.
// Two facts keep the result the literal sweep's. (1) Every s in a table is the s of a grid point of
// that slot, computed by the same functions as in the sweep proper (the seed units are swept by the
// same unit_sweeper), so a block skipped because its bound is strictly above the slot's best has no
// point that equals or beats a point actually reached in that slot: it cannot hold the slot's final
// winner, which is at most that s. (2) The seeds are offered out of sweep order (and here offered
// again in their turn); winner_table::offer orders a slot's points fully (smaller s, then the earlier
// point in sweep order), so a slot ends with the least offered point in that order whatever the
// order of the offers, and a point offered twice changes nothing. With (1) every point of the grid
// that is not offered is beaten by an offered one, so the least offered point is the least point of
// the slot: the first point of the smallest s, the literal sweep's winner. Merging the threads'
// tables offers their winners under the same order. A unit's count of points outside the table does
// not depend on the table (the filter passes every such block), so a sweep_job counts a seed unit's
// while seeding and does not sweep it again; here the seed units' points outside the table are not
// counted while seeding, and the sweep counts them in their turn.

namespace vpscan {

namespace {

// The columns [begin, end) of a unit's block grid, as a grid of their own (column j of it is column
// begin + j of the unit). The column arrays stay readable past the new end: they are padded past the
// unit's last column.
block_grid columns_of(const block_grid& g, std::uint32_t begin, std::uint32_t end) {
  block_grid sub = g;
  sub.p1 += begin, sub.c1 += begin, sub.bound1 += begin, sub.cos1 += begin, sub.sin1 += begin;
  sub.coarse.position1 += begin, sub.coarse.share1 += begin, sub.coarse.cos1 += begin, sub.coarse.sin1 += begin;
  sub.columns = end - begin;
  return sub;
}

// Sweeps units (a_0, b_0) into a winner table; one per thread.
class unit_sweeper {
 public:
  unit_sweeper(const sweep_settings& settings, const sweep_axes& axes)
      : settings_(settings), window_(slot_window_of(settings)), axes_(axes), survivors_(axes.beta_1.count) {}
  unit_sweeper(const unit_sweeper&) = delete;
  unit_sweeper& operator=(const unit_sweeper&) = delete;
  ~unit_sweeper() { add_filter_counts(counts_); }

  // False when `cancel` became true first (checked between rows): out_of_range is then left as it
  // was, and the points offered so far stay in `winners` (real grid points, which never change a
  // final table: the unit is swept again in full later).
  bool run(std::uint32_t i0, std::uint32_t i1, winner_table& winners, std::uint64_t& out_of_range,
           const std::atomic<bool>* cancel) {
    const std::size_t rows = axes_.beta_0.count, columns = axes_.beta_1.count;
    const std::size_t block_points = axes_.gamma_0.count;
    // The rectangles of (beta_0, beta_1) indices to sweep: the whole unit, or what the tree left of it.
    rectangles_.clear();
    std::uint64_t outside = 0;
    std::shared_ptr<const tile_plan> plan;
    if (tree_ != nullptr) {
      // A thread's units come mostly in runs of one tile: the plan is asked for once per run.
      const std::uint64_t tile = tree_->tile_of(i0, i1);
      if (tile != plan_tile_ || !plan_) plan_ = tree_->plan_for(i0, i1, winners.best_s_values(), winners.size());
      plan_tile_ = tile;
      plan = plan_;
      const tile_plan::cell& cell = plan->cell_of(i0, i1);
      outside = cell.outside_blocks * block_points;
      rectangles_.assign(cell.sweep.begin(), cell.sweep.end());
      ++counts_.units;
      if (rectangles_.empty()) {
        count_skipped_unit();
        out_of_range += outside;
        return true;
      }
    } else {
      ++counts_.units;
      rectangles_.push_back({0, static_cast<std::uint32_t>(rows), 0, static_cast<std::uint32_t>(columns)});
    }
    unit_.build(axes_.a_0[i0], axes_.b_0[i1], settings_, axes_);
    coarse_.prepare(unit_.bound_terms0(), unit_.bound_terms1(), window_);
    const long first = coarse_.first_position(), last = coarse_.last_position();
    if (!envelope_ || envelope_version_ != winners.version() || first != envelope_first_ || last != envelope_last_) {
      envelope_ = envelope_of(winners.best_s_values(), winners.size(), segments_, first, last);
      envelope_version_ = winners.version();
      envelope_first_ = first, envelope_last_ = last;
    }
    coarse_.use(*envelope_);
    const block_grid whole = unit_.grid(coarse_.grid(), window_);
    for (const weight_rectangle& r : rectangles_) {
      const block_grid grid = columns_of(whole, r.column_begin, r.column_end);
      counts_.blocks += std::uint64_t{r.row_end - r.row_begin} * grid.columns;
      for (std::size_t row = r.row_begin; row < r.row_end;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return false;
        const filter_progress found =
            surviving_blocks(grid, row, r.row_end, winners.best_s_values(), winners.size(), survivors_.data());
        row = found.next_row;
        counts_.exact_tested += found.exact_tested;
        counts_.swept += found.survivors;
        for (std::size_t at = 0; at < found.survivors; ++at) {
          const std::uint32_t i2 = survivors_[at].row, i3 = survivors_[at].column + r.column_begin;
          const auto slot = slot_index(unit_.vp(i2, i3), window_);
          if (!slot) {
            outside += block_points;
            continue;
          }
          sweep_block({i0, i1, i2, i3, 0}, *slot, winners);
        }
      }
    }
    out_of_range += outside;
    return true;
  }

  // Sweeps with the tree's plans from now on (nullptr: every unit whole).
  void use_tree(grid_tree* tree) {
    tree_ = tree;
    plan_.reset();
  }

 private:
  // Offers, chunk by chunk of gamma, each chunk's first point of smallest s to the slot: what
  // offering every point of the block in gamma order would leave there. A chunk whose lower bound
  // of s lies above the slot's best is skipped, since none of its points could be stored: over the
  // chunk's range of t the amplitude term alpha cos t + beta sin t is a sinusoid with its peak
  // R = |(alpha, beta)| at an angle in [0, pi], so its maximum there is R when the peak falls inside
  // and the larger end value otherwise (the bound's margin covers the rounding of the ends).
  void sweep_block(grid_point point, std::size_t slot, winner_table& winners) {
    const std::uint32_t i2 = point.i[2], i3 = point.i[3];
    const component_terms& c0 = unit_.component0();
    const component_terms& c1 = unit_.component1();
    const bound_terms rows = unit_.bound_terms0();
    const double share = rows.share[i2] + c1.bound[i3];
    const double alpha = c0.cos_term[i2] + c1.cos_term[i3];
    const double beta = c0.sin_term[i2] + c1.sin_term[i3];
    const double peak = std::sqrt(alpha * alpha + beta * beta);
    // What the slot's best is at most: its best s when the block starts, then also each s offered
    // here (after an offer of s the best is s or less, and it only decreases; a NaN bounds
    // nothing). The kernels read +infinity for a lone winner's slot (winner_table.hpp), so its
    // best s is asked of the table once, here.
    double slot_best = winners.best_s_values()[slot];
    if (slot_best == std::numeric_limits<double>::infinity()) slot_best = winners.best_s(slot);
    for (const gamma_chunk& chunk : axes_.chunks()) {
      if (slot_best != std::numeric_limits<double>::infinity()) {
        const auto f = [&](double cos_t, double sin_t) { return alpha * cos_t + beta * sin_t; };
        const auto rising = [&](double cos_t, double sin_t) { return beta * cos_t - alpha * sin_t; };
        double high = std::max(f(chunk.cos_low, chunk.sin_low), f(chunk.cos_high, chunk.sin_high));
        if (rising(chunk.cos_low, chunk.sin_low) > 0.0 && rising(chunk.cos_high, chunk.sin_high) < 0.0) high = peak;
        if (share - high / 3.0 > slot_best) continue;
      }
      const block_point best =
          block_minimum(c0.parts(i2), c0.P[i2], c1.parts(i3), c1.P[i3], axes_.columns(chunk.first, chunk.count));
      counts_.points += chunk.count;
      point.i[4] = chunk.first + best.index;
      winners.offer(slot, best.s, point);
      slot_best = std::min(slot_best, best.s);
    }
  }

  const sweep_settings& settings_;
  const slot_window window_;
  const sweep_axes& axes_;
  unit_terms unit_;
  coarse_unit coarse_;
  std::size_t segments_ = envelope_segments();
  std::optional<best_envelope> envelope_;  // of the winner table as it was at envelope_version_,
  std::uint64_t envelope_version_ = 0;
  long envelope_first_ = 0, envelope_last_ = 0;  // the positions it covers at most
  std::vector<block_index> survivors_;
  std::vector<weight_rectangle> rectangles_;
  grid_tree* tree_ = nullptr;
  std::shared_ptr<const tile_plan> plan_;  // the plan of tile plan_tile_
  std::uint64_t plan_tile_ = 0;
  filter_counts counts_;
};

}  // namespace

sweep_result fast_sweep(const sweep_settings& settings, const step_observer& on_step) {
  const sweep_axes axes(settings);
  unit_sweeper sweeper(settings, axes);
  winner_table winners(settings.slots);
  seed_winners(settings, axes, winners);
  std::optional<grid_tree> tree;
  if (grid_tree::pays(settings)) sweeper.use_tree(&tree.emplace(settings, axes));
  std::uint64_t out_of_range = 0;
  for (std::uint32_t i0 = 0; i0 < settings.axes[axis_a_0].count; ++i0) {
    if (on_step) on_step(i0);
    for (std::uint32_t i1 = 0; i1 < settings.axes[axis_b_0].count; ++i1)
      sweeper.run(i0, i1, winners, out_of_range, nullptr);
  }
  return std::move(winners).to_result(settings, out_of_range);
}

sweep_result parallel_sweep(const sweep_settings& settings, unsigned threads, std::atomic<std::uint64_t>* units_done,
                            const std::atomic<bool>* cancel) {
  sweep_state start(settings);
  pending_units source(start.finished);
  sweep_state done = [&] {
    sweep_job job(take_winners(start), threads, source, units_done, cancel);
    return job.take_state();
  }();
  sweep_result result = std::move(done.winners).to_result(settings, done.out_of_range);
  result.cancelled = cancel != nullptr && cancel->load();
  return result;
}

// unit_kernel (unit_kernel.hpp) is the unit sweeper behind a stable interface.
struct unit_kernel::impl : unit_sweeper {
  using unit_sweeper::unit_sweeper;
};

unit_kernel::unit_kernel(const sweep_settings& settings, const sweep_axes& axes)
    : settings_(settings), impl_(std::make_unique<impl>(settings, axes)) {}

unit_kernel::~unit_kernel() = default;

void unit_kernel::use_tree(grid_tree* tree) { impl_->use_tree(tree); }

bool unit_kernel::run(std::uint64_t unit, winner_table& winners, std::uint64_t& out_of_range,
                      const std::atomic<bool>* cancel) {
  const std::uint64_t n = settings_.axes[axis_b_0].count;
  return impl_->run(static_cast<std::uint32_t>(unit / n), static_cast<std::uint32_t>(unit % n), winners, out_of_range,
                    cancel);
}

std::uint64_t unit_kernel::unit_count(const sweep_settings& settings) {
  return std::uint64_t{settings.axes[axis_a_0].count} * settings.axes[axis_b_0].count;
}

}  // namespace vpscan
