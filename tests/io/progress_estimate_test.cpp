// The progress estimate without a clock: rates and time left from synthetic (time, work done) samples.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "io/progress_estimate.hpp"

namespace vpscan {

namespace {

constexpr double tick = 0.25;  // seconds between the bar's samples

// Feeds `estimate` a run whose work done at time t is `work(t)`, sampled every tick up to `until`.
void run_until(progress_estimate& estimate, const std::function<double(double)>& work, double from, double until) {
  for (double t = from; t <= until + 1e-9; t += tick) estimate.add(t, work(t));
}

TEST(ProgressEstimate, EvenWorkGivesTheExactTimeLeftOnceStable) {
  progress_estimate estimate(10000);
  const auto work = [](double t) { return 500.0 * t; };  // 20 s in all
  estimate.add(tick, work(tick));
  EXPECT_FALSE(estimate.rate()) << "a quarter second is too short an interval";
  EXPECT_FALSE(estimate.seconds_left());
  run_until(estimate, work, 2 * tick, 4.0);
  ASSERT_TRUE(estimate.rate());
  EXPECT_DOUBLE_EQ(*estimate.rate(), 500.0);
  ASSERT_TRUE(estimate.seconds_left());
  EXPECT_NEAR(*estimate.seconds_left(), 16.0, 1e-9);
  EXPECT_DOUBLE_EQ(estimate.done_share(), 0.2);
  estimate.add(20.0, 10000);
  EXPECT_EQ(estimate.seconds_left(), 0.0);
  EXPECT_EQ(estimate.done_share(), 1.0);
}

TEST(ProgressEstimate, NoRateFromANearlyEmptyInterval) {
  // The first sample comes a millisecond after the start with some units already counted: the old
  // bar showed "0.0%  8.14T points/s  0:00 left" from it.
  progress_estimate estimate(1000000);
  estimate.add(0.001, 40);
  EXPECT_FALSE(estimate.rate());
  EXPECT_FALSE(estimate.seconds_left());
  // Long enough, but only one unit done in it.
  progress_estimate slow(1000000);
  slow.add(1.5, 1);
  EXPECT_FALSE(slow.rate());
  EXPECT_FALSE(slow.seconds_left());
}

TEST(ProgressEstimate, DearEarlyUnitsDoNotInflateTheEstimate) {
  // The rate rises as pruning takes hold and then levels off: r(t) = 1000 (1 - 0.8 exp(-t / 2)),
  // work(t) = 1000 (t - 1.6 (1 - exp(-t / 2))). An average since the start overestimates the time left.
  const double total = 15000.0;
  const auto work = [](double t) { return 1000.0 * (t - 1.6 * (1.0 - std::exp(-t / 2.0))); };
  progress_estimate estimate(total);
  run_until(estimate, work, tick, 8.0);
  ASSERT_TRUE(estimate.seconds_left());
  double finish = 16.0;  // work(finish) = total, by bisection
  for (double low = 8.0, high = 20.0; high - low > 1e-9; finish = (low + high) / 2.0) {
    (work((low + high) / 2.0) < total ? low : high) = (low + high) / 2.0;
  }
  const double truth = finish - 8.0;
  const double from_start = (total - work(8.0)) / (work(8.0) / 8.0);
  EXPECT_LT(std::abs(*estimate.seconds_left() - truth), 0.05 * truth) << "estimate " << *estimate.seconds_left();
  EXPECT_GT(std::abs(from_start - truth), 0.2 * truth) << "the case must tell a windowed rate from an average";
}

TEST(ProgressEstimate, WithheldWhileTheEstimatesDisagree) {
  // The first second does almost nothing, then the work runs fast and ends at 6 s: the finish
  // estimates fall from hours to seconds, and none is shown until they settle.
  progress_estimate estimate(100000);
  const auto work = [](double t) { return t < 1.0 ? 10.0 * t : 10.0 + 20000.0 * (t - 1.0); };
  for (double t = tick; t <= 3.0 + 1e-9; t += tick) {
    estimate.add(t, work(t));
    EXPECT_FALSE(estimate.seconds_left()) << "at " << t << " s";
  }
  run_until(estimate, work, 3.25, 3.5);
  ASSERT_TRUE(estimate.seconds_left());
  EXPECT_NEAR(*estimate.seconds_left(), 2.5, 0.01);
}

TEST(ProgressEstimate, AStallShowsNoRateAndNoTimeLeft) {
  progress_estimate estimate(10000);
  run_until(
      estimate, [](double t) { return 500.0 * t; }, tick, 4.0);
  ASSERT_TRUE(estimate.seconds_left());
  run_until(
      estimate, [](double) { return 2000.0; }, 4.25, 8.0);
  EXPECT_FALSE(estimate.rate());
  EXPECT_FALSE(estimate.seconds_left());
  run_until(
      estimate, [](double t) { return 2000.0 + 500.0 * (t - 8.0); }, 8.25, 12.0);
  ASSERT_TRUE(estimate.seconds_left()) << "it comes back once work is done again";
}

}  // namespace

}  // namespace vpscan
