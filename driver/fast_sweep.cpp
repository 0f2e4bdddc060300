#include "driver/fast_sweep.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "driver/best_envelope.hpp"
#include "driver/block_filter.hpp"
#include "driver/block_minimum.hpp"
#include "driver/coarse_grid.hpp"
#include "driver/component_columns.hpp"
#include "driver/winner_table.hpp"
#include "model/accurate_moment.hpp"
#include "model/figures.hpp"

// How the fast sweep reaches the literal sweep's table.
//
// Hoisting. a_1 and b_1 depend on (a_0, b_0) only; P_i, C_i and the gamma-free products of T_i on
// (a_0, b_0, beta_i); vp, and so the slot, on (a_0, b_0, beta_0, beta_1). Every piece is computed by
// the model's own functions in the record's order of operations, so each point's s and vp are the
// record's bits. A block is the `points` points that share a slot and differ in gamma_0 only.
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

namespace {



// Per sweep: the axis values and the fraction terms of every weight and mixing fraction.
struct sweep_axes {
  std::vector<double> value;
  // Columns of the terms of the weights and of gamma_0 and gamma_1, padded for vector loads.
  std::vector<double> beta, beta_sqrt_mix, beta_one_minus;
  std::vector<double> gamma0, sqrt_mix0, one_minus0, gamma1, sqrt_mix1, one_minus1;

  explicit sweep_axes(const sweep_settings& settings) {
    const std::size_t padded = settings.points + 16;
    for (auto* column : {&beta, &beta_sqrt_mix, &beta_one_minus, &gamma0, &sqrt_mix0, &one_minus0, &gamma1,
                         &sqrt_mix1, &one_minus1}) {
      column->resize(padded);
    }
    for (std::uint32_t i = 0; i < settings.points; ++i) {
      const double v = grid_value(i, settings.points);
      value.push_back(v);
      const fraction_terms w = fraction_terms_of(v);
      beta[i] = w.value, beta_sqrt_mix[i] = w.sqrt_mix, beta_one_minus[i] = w.one_minus;
      const fraction_terms g0 = fraction_terms_of(v);
      const fraction_terms g1 = fraction_terms_of(completed_gamma(v, settings.crossed));
      gamma0[i] = g0.value, sqrt_mix0[i] = g0.sqrt_mix, one_minus0[i] = g0.one_minus;
      gamma1[i] = g1.value, sqrt_mix1[i] = g1.sqrt_mix, one_minus1[i] = g1.one_minus;
    }
  }

  weight_columns weights() const { return {beta.data(), beta_sqrt_mix.data(), beta_one_minus.data(), value.size()}; }

  gamma_columns columns() const {
    return {gamma0.data(), sqrt_mix0.data(), one_minus0.data(), gamma1.data(), sqrt_mix1.data(), one_minus1.data(),
            value.size()};
  }
};

// One component's terms for fixed coefficients, per weight index j.
struct component_terms {
  std::vector<double> a2_beta, ab2_sqrt_beta, b2_one_minus, P, C, bound, cos_term, sin_term;

  void fill(double a, double b, const sweep_axes& axes, bool flip_cos, moment_mode mode) {
    const std::size_t n = axes.value.size();
    for (auto* column : {&a2_beta, &ab2_sqrt_beta, &b2_one_minus, &P, &C, &bound, &cos_term, &sin_term}) {
      column->resize(n + 16);
    }
    const bool given = mode != moment_mode::strict;
    if (given) {
      for (std::size_t j = 0; j < n; ++j) P[j] = component_moment(a, b, axes.value[j], mode);
    }
    fill_component_columns(a, b, flip_cos, given, axes.weights(),
                           {a2_beta.data(), ab2_sqrt_beta.data(), b2_one_minus.data(), P.data(), C.data(),
                            bound.data(), cos_term.data(), sin_term.data()});
  }

  mixing_parts parts(std::size_t j) const { return {a2_beta[j], ab2_sqrt_beta[j], b2_one_minus[j]}; }
};

// Sweeps units (a_0, b_0) into a winner table; one per thread.
class unit_sweeper {
 public:
  unit_sweeper(const sweep_settings& settings, const sweep_axes& axes)
      : settings_(settings),
        axes_(axes),
        vp_share0_(settings.points),
        bound_share0_(settings.points),
        vp_share1_(settings.points),
        survivors_(settings.points) {}

  void run(std::uint32_t i0, std::uint32_t i1, winner_table& winners, std::uint64_t& out_of_range) {
    const std::uint32_t n = settings_.points;
    const double a_0 = axes_.value[i0];
    const double b_0 = axes_.value[i1];
    c0_.fill(a_0, b_0, axes_, false, settings_.moment);
    c1_.fill(completed_coefficient(settings_.crossed ? b_0 : a_0), completed_coefficient(settings_.crossed ? a_0 : b_0),
             axes_, settings_.crossed, settings_.moment);
    for (std::uint32_t j = 0; j < n; ++j) {
      vp_share0_[j] = vp_partial(c0_.P[j], c0_.C[j]);
      bound_share0_[j] = c0_.bound[j] + one_third;
      vp_share1_[j] = c1_.P[j] - c1_.C[j];
    }
    if (!envelope_ || envelope_version_ != winners.version()) {
      envelope_ = envelope_of(winners.best_s_data(), winners.size(), segments_);
      envelope_version_ = winners.version();
    }
    const best_envelope& envelope = *envelope_;
    const bound_terms terms0{vp_share0_.data(), bound_share0_.data(), c0_.cos_term.data(), c0_.sin_term.data(),
                             c0_.P.data(), c0_.C.data(), n};
    const bound_terms terms1{vp_share1_.data(), c1_.bound.data(), c1_.cos_term.data(), c1_.sin_term.data(),
                             c1_.P.data(), c1_.C.data(), n};
    coarse_.prepare(terms0, terms1, winners.size(), envelope);
    const block_grid grid{vp_share0_.data(),   bound_share0_.data(), c0_.cos_term.data(), c0_.sin_term.data(),
                          c1_.P.data(),        c1_.C.data(),         c1_.bound.data(),    c1_.cos_term.data(),
                          c1_.sin_term.data(), n,                    coarse_.grid()};
    for (std::size_t row = 0; row < n;) {
      const filter_progress found = surviving_blocks(grid, row, n, winners.best_s_data(), winners.size(), survivors_.data());
      row = found.next_row;
      for (std::size_t at = 0; at < found.survivors; ++at) {
        const std::uint32_t i2 = survivors_[at].row, i3 = survivors_[at].column;
        const auto slot = slot_index(vp_finish(vp_share0_[i2], c1_.P[i3], c1_.C[i3]), winners.size());
        if (!slot) {
          out_of_range += n;
          continue;
        }
        sweep_block({i0, i1, i2, i3, 0}, *slot, winners);
      }
    }
  }

 private:
  // Offers the block's first point of smallest s to the slot: what offering every point of the
  // block in gamma order would leave there.
  void sweep_block(grid_point point, std::size_t slot, winner_table& winners) const {
    const std::uint32_t i2 = point.i[2], i3 = point.i[3];
    const block_point best = block_minimum(c0_.parts(i2), c0_.P[i2], c1_.parts(i3), c1_.P[i3], axes_.columns());
    point.i[4] = best.index;
    winners.offer(slot, best.s, point);
  }

  const sweep_settings& settings_;
  const sweep_axes& axes_;
  component_terms c0_, c1_;
  std::vector<double> vp_share0_, bound_share0_, vp_share1_;
  coarse_unit coarse_;
  std::size_t segments_ = envelope_segments();
  std::optional<best_envelope> envelope_;  // of the winner table as it was at envelope_version_
  std::uint64_t envelope_version_ = 0;
  std::vector<block_index> survivors_;
};

// Thread count that keeps the per-thread winner tables within a few GiB.
unsigned usable_threads(unsigned threads, std::size_t slots, std::uint64_t units) {
  constexpr std::uint64_t budget = std::uint64_t{4} << 30;
  const std::uint64_t per_table = std::uint64_t{slots} * (sizeof(double) + sizeof(grid_point) + 1);
  const std::uint64_t fit = std::max<std::uint64_t>(1, budget / std::max<std::uint64_t>(per_table, 1));
  return static_cast<unsigned>(std::max<std::uint64_t>(1, std::min({std::uint64_t{threads}, fit, units})));
}

}  // namespace

sweep_result fast_sweep(const sweep_settings& settings, const step_observer& on_step) {
  const sweep_axes axes(settings);
  unit_sweeper sweeper(settings, axes);
  winner_table winners(settings.slots);
  std::uint64_t out_of_range = 0;
  for (std::uint32_t i0 = 0; i0 < settings.points; ++i0) {
    if (on_step) on_step(i0);
    for (std::uint32_t i1 = 0; i1 < settings.points; ++i1) sweeper.run(i0, i1, winners, out_of_range);
  }
  return winners.to_result(settings, out_of_range);
}

sweep_result parallel_sweep(const sweep_settings& settings, unsigned threads, std::atomic<std::uint64_t>* units_done) {
  const std::uint64_t n = settings.points;
  const std::uint64_t units = n * n;
  const sweep_axes axes(settings);
  const unsigned count = usable_threads(threads, settings.slots, units);
  std::vector<winner_table> tables;
  std::vector<std::uint64_t> outside(count, 0);
  for (unsigned t = 0; t < count; ++t) tables.emplace_back(settings.slots);
  std::atomic<std::uint64_t> next{0};
  const auto work = [&](unsigned t) {
    unit_sweeper sweeper(settings, axes);
    for (std::uint64_t u = next.fetch_add(1, std::memory_order_relaxed); u < units;
         u = next.fetch_add(1, std::memory_order_relaxed)) {
      sweeper.run(static_cast<std::uint32_t>(u / n), static_cast<std::uint32_t>(u % n), tables[t], outside[t]);
      if (units_done) units_done->fetch_add(1, std::memory_order_relaxed);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < count; ++t) pool.emplace_back(work, t);
  work(0);
  for (std::thread& thread : pool) thread.join();
  for (unsigned t = 1; t < count; ++t) {
    tables[0].merge(tables[t]);
    outside[0] += outside[t];
  }
  return tables[0].to_result(settings, outside[0]);
}
