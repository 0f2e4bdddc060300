#pragma once

// Which units a sweep covers and in what order: the threads of a sweep_job ask a unit_source for
// their next unit, so a caller can skip finished units or serve units from another process.

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "sweep/unit_set.hpp"

namespace vpscan {

class unit_source {
 public:
  virtual ~unit_source() = default;
  // The next unit to sweep, or nothing once there is no more work. Called by many threads at once;
  // may block until a unit is available.
  virtual std::optional<std::uint64_t> next() = 0;
};

// Every unit of done's part among 0 .. done.size() - 1 not in `done`, in increasing order, each
// handed out once.
class pending_units final : public unit_source {
 public:
  explicit pending_units(const unit_set& done) : done_(done) {}
  std::optional<std::uint64_t> next() override;

 private:
  const unit_set& done_;
  std::atomic<std::uint64_t> next_{0};
};

// The units of done's part among 0 .. done.size() - 1 not in `done`, handed out in increasing order one at a time
// (next) or in chunks (take) to threads and, through a caller, to other processes.
class unit_dispenser final : public unit_source {
 public:
  explicit unit_dispenser(const unit_set& done);
  std::optional<std::uint64_t> next() override;
  // Up to `count` further units; empty once every unit has been handed out.
  std::vector<std::uint64_t> take(std::uint64_t count);
  // A chunk sized for `consumers` threads sharing the rest of the work: a fraction of what is left,
  // so that chunks shrink toward the end and the last units spread evenly (guided scheduling).
  std::vector<std::uint64_t> take_share(std::uint64_t consumers);

 private:
  std::mutex mutex_;
  const unit_set& done_;
  std::uint64_t next_ = 0;
  std::uint64_t left_;  // units not yet handed out
};

// Units pushed in by another thread (from another process), handed out to the sweep's threads.
class unit_queue final : public unit_source {
 public:
  // Blocks until a unit is queued or the queue is closed.
  std::optional<std::uint64_t> next() override;
  void push(const std::vector<std::uint64_t>& units);
  // No more units will come: next() returns nothing once the queue is empty.
  void close();
  std::size_t size();

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::uint64_t> units_;
  bool closed_ = false;
};

}  // namespace vpscan
