// The progress display without a clock: the estimator on synthetic (time, work done) samples, the
// frame text at given widths, and the interrupt notice in a child process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "io/interrupt_notice.hpp"
#include "io/progress_bar.hpp"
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

TEST(ProgressText, FitsTheWidthAndFillsTheBarOnlyWhenDone) {
  const progress_frame half{0.434, 2.53e12, 2.4};
  EXPECT_EQ(progress_text(half, 80), "[#############.................]  43.4%  2.53T points/s   0:02 left");
  EXPECT_EQ(progress_text(progress_frame{1.0, 3.5e12, 0.0}, 80),
            "[##############################] 100.0%  3.50T points/s   0:00 left");
  // 99.96% is not yet 100.0%, and the bar is not yet full.
  EXPECT_EQ(progress_text(progress_frame{0.9996, std::nullopt, std::nullopt}, 80),
            "[#############################.]  99.9%     -- points/s  --:-- left");
  EXPECT_EQ(progress_text(progress_frame{0.0, 950.0, std::nullopt}, 80),
            "[..............................]   0.0%    950 points/s  --:-- left");
  // Narrow terminals: the bar shrinks, then goes, then the rate goes; never the last column.
  for (int columns : {70, 60, 45, 40, 30, 12, 1, 0}) {
    const std::string text = progress_text(half, columns);
    EXPECT_LE(static_cast<int>(text.size()), std::max(columns - 1, 0)) << columns << ": " << text;
  }
  EXPECT_EQ(progress_text(half, 50), "[#####.......]  43.4%  2.53T points/s   0:02 left");
  EXPECT_EQ(progress_text(half, 43), "[##...]  43.4%  2.53T points/s   0:02 left");
  EXPECT_EQ(progress_text(half, 42), " 43.4%  2.53T points/s   0:02 left");
  EXPECT_EQ(progress_text(half, 30), " 43.4%   0:02 left");
  // The layout does not depend on the values: the bar keeps its width while rate and time change.
  EXPECT_EQ(progress_text(progress_frame{0.434, std::nullopt, std::nullopt}, 43).size(),
            progress_text(half, 43).size());
  EXPECT_EQ(progress_text(progress_frame{0.434, 508e9, 5.0}, 43).size(), progress_text(half, 43).size());
}

TEST(ProgressText, DurationsAndTheSummary) {
  EXPECT_EQ(duration_text(std::nullopt), "--:--");
  EXPECT_EQ(duration_text(59.4), "0:59");
  EXPECT_EQ(duration_text(3725.0), "1:02:05");
  EXPECT_EQ(duration_text(-1.0), "--:--");
  EXPECT_EQ(sweep_summary({100, 100, 100, 100, 100}, 0.3124, 15),
            "vpexplore: swept 100^5 = 1e+10 points in 0.312 s on 15 threads");
  EXPECT_EQ(sweep_summary({30, 30, 30, 30, 30}, 123.0, 1),
            "vpexplore: swept 30^5 = 2.43e+07 points in 2:03 on 1 thread");
  EXPECT_EQ(sweep_summary({10, 20, 100, 100, 100}, 2.0, 2),
            "vpexplore: swept 10x20x100x100x100 = 2e+08 points in 2 s on 2 threads");
}

// Ctrl-C during a scan: the notice ends the bar's line, then the earlier handler runs and the
// process still ends by the signal.
TEST(InterruptNotice, EndsTheLineThenTheEarlierHandlerAndTheSignalRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGINT, [](int s) {
          const char text[] = "earlier handler\n";
          (void)!::write(STDERR_FILENO, text, sizeof text - 1);
          std::signal(s, SIG_DFL);
          std::raise(s);
        });
        interrupt_notice notice(STDERR_FILENO, "\r\033[Kvpexplore: scan interrupted\n");
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "^\r\033\\[Kvpexplore: scan interrupted\nearlier handler\n$");
  EXPECT_EXIT(
      {
        interrupt_notice notice(STDERR_FILENO, "interrupted\n");
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^interrupted\n$");
  // Once disarmed, a signal finds the handlers as they were.
  EXPECT_EXIT(
      {
        { interrupt_notice notice(STDERR_FILENO, "interrupted\n"); }
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "^$");
}

}  // namespace

}  // namespace vpscan
