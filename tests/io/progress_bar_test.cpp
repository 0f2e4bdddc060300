// The progress bar's text: the frame at given widths, durations and the closing summary.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "io/progress_bar.hpp"

namespace vpscan {

namespace {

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

}  // namespace

}  // namespace vpscan
