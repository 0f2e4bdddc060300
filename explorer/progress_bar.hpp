#pragma once

// A progress bar on a stdio stream (standard error): share done, points per second and time left,
// redrawn in place with a carriage return by a thread that polls the sweep's unit counter.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

class progress_bar {
 public:
  // Starts drawing at once and then every few tenths of a second; `units_done` counts finished
  // units out of `total_units`, each `points_per_unit` grid points. The counter must outlive the bar.
  progress_bar(std::FILE* out, const std::atomic<std::uint64_t>& units_done, std::uint64_t total_units,
               double points_per_unit);
  // Stops and clears the line (idempotent).
  void stop();
  ~progress_bar() { stop(); }
  progress_bar(const progress_bar&) = delete;
  progress_bar& operator=(const progress_bar&) = delete;

 private:
  void run();
  void draw(double seconds) const;

  std::FILE* out_;
  const std::atomic<std::uint64_t>& units_done_;
  std::uint64_t total_units_;
  double points_per_unit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
