// The progress display in its two styles, written into a file of the test's own: the log's plain
// lines by share and by time, its notes and summary; the bar's summary kept off a non-terminal.

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "io/progress_meter.hpp"
#include "io/progress_text.hpp"
#include "tests/support/scratch_folder.hpp"

namespace vpscan {

namespace {

// A stdio stream onto a file of the scratch folder, closed at the end.
class scratch_stream {
 public:
  explicit scratch_stream(const scratch_folder& folder)
      : path_(folder.path() / "err.txt"), file_(std::fopen(path_.c_str(), "w")) {}
  ~scratch_stream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::FILE* get() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    return read_file(path_);
  }

 private:
  std::filesystem::path path_;
  std::FILE* file_;
};

// Two polls of the meter, about.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(600)); }

// Waits until the stream holds `part` (at most 20 s, for a loaded machine); true when it does.
bool wait_for_text(const scratch_stream& stream, const std::string& part) {
  for (int i = 0; i < 2000; ++i) {
    if (stream.text().find(part) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProgressLogLine, SaysShareUnitsTimeRateAndTimeLeft) {
  progress_frame frame{0.4349, 2.53e12, 125.0};
  EXPECT_EQ(progress_log_line(frame, 65.0, 4349, 10000, "units"),
            "vpexplore: 43.4% (4349 of 10000 units) after 1:05, 2.53T points/s, 2:05 left");
  frame = progress_frame{0.0, std::nullopt, std::nullopt, "boxes"};
  EXPECT_EQ(progress_log_line(frame, 0.2, 0, 7, "slots"), "vpexplore: 0.0% (0 of 7 slots) after 0:00, -- boxes/s, --:-- left");
}

// A line for each share step passed, none for the last unit (the summary follows), notes and the
// summary as lines of their own; never a carriage return or an escape sequence.
TEST(ProgressMeter, LogWritesPlainLinesByShare) {
  const scratch_folder folder;
  const scratch_stream err(folder);
  std::atomic<std::uint64_t> done{0};
  progress_work work;
  work.done = &done;
  work.total = 100;
  work.unit_name = "slots";
  progress_meter meter(err.get(), progress_style::log, work, log_every{0.0, 0.25});
  pause();
  EXPECT_EQ(err.text(), "") << "no line before a quarter of the work";
  done = 30;
  ASSERT_TRUE(wait_for_text(err, "30.0%"));
  meter.note("checkpoint saved in x\x1b.ckpt");
  done = 40;
  pause();
  done = 100;
  pause();
  meter.stop("vpexplore: done");
  const std::string text = err.text();
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(text.rfind("vpexplore: 30.0% (30 of 100 slots) after 0:0", 0), 0u) << text;
  EXPECT_NE(text.find("\nvpexplore: checkpoint saved in x\\x1b.ckpt\nvpexplore: done\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("40.0%"), std::string::npos) << "less than a quarter more: no line";
  EXPECT_EQ(text.find("100.0%"), std::string::npos) << "the summary, not a line, ends the work";
}

TEST(ProgressMeter, LogWritesLinesByTime) {
  const scratch_folder folder;
  const scratch_stream err(folder);
  std::atomic<std::uint64_t> done{1};
  progress_work work;
  work.done = &done;
  work.total = 1000;
  progress_meter meter(err.get(), progress_style::log, work, log_every{0.2, 0.0});
  ASSERT_TRUE(wait_for_text(err, "\nvpexplore: 0.1%"));
  meter.stop();
  const std::string text = err.text();
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_EQ(text.rfind("vpexplore: 0.1% (1 of 1000 units) after 0:00, -- points/s, --:-- left\n", 0), 0u) << text;
}

// The bar off a terminal: its frames end in a cleared line, and neither notes nor the summary appear.
TEST(ProgressMeter, BarKeepsNotesAndSummaryOffANonTerminal) {
  const scratch_folder folder;
  const scratch_stream err(folder);
  std::atomic<std::uint64_t> done{5};
  progress_work work;
  work.done = &done;
  work.total = 10;
  progress_meter meter(err.get(), progress_style::bar, work);
  meter.note("checkpoint saved");
  meter.stop("vpexplore: swept");
  const std::string text = err.text();
  EXPECT_NE(text.find("50.0%"), std::string::npos) << text;
  EXPECT_EQ(text.find("checkpoint"), std::string::npos) << text;
  EXPECT_EQ(text.find("swept"), std::string::npos) << text;
}

}  // namespace

}  // namespace vpscan
