/*
 * Hands units to threads by a lock-free cursor, a mutex-guarded cursor that also serves chunks, or
 * a blocking queue. Both cursors read the caller's finished set by reference, so it must outlive
 * them and stay unchanged meanwhile.
 */
#include "sweep/unit_schedule.hpp"

#include <algorithm>

namespace vpscan {

std::optional<std::uint64_t> pending_units::next() {
  std::uint64_t from = next_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t u = done_.next_missing(from);
    if (u >= done_.size()) return std::nullopt;
    // On failure `from` takes the cursor's current value, so the search resumes from there and no
    // unit goes out twice.
    if (next_.compare_exchange_weak(from, u + 1, std::memory_order_relaxed)) return u;
  }
}

unit_dispenser::unit_dispenser(const unit_set& done)
    : done_(done), left_(part_size(done.size(), done.part()) - done.count()) {}

std::optional<std::uint64_t> unit_dispenser::next() {
  const std::vector<std::uint64_t> one = take(1);
  if (one.empty()) return std::nullopt;
  return one.front();
}

std::vector<std::uint64_t> unit_dispenser::take(std::uint64_t count) {
  const std::lock_guard lock(mutex_);
  std::vector<std::uint64_t> units;
  while (units.size() < count) {
    next_ = done_.next_missing(next_);
    if (next_ >= done_.size()) break;
    units.push_back(next_++);
  }
  left_ -= units.size();
  return units;
}

std::vector<std::uint64_t> unit_dispenser::take_share(std::uint64_t consumers) {
  std::uint64_t left = 0;
  {
    // Released before take, which locks the same mutex; a stale count only alters the chunk's
    // size.
    const std::lock_guard lock(mutex_);
    left = left_;
  }
  constexpr std::uint64_t most = 256;
  // With 4 consumers, 1000 units left give 1000 / 16 = 62, 10000 are capped at 256, and 10 round
  // down to 0, raised to 1.
  return take(std::clamp<std::uint64_t>(left / (4 * std::max<std::uint64_t>(consumers, 1)), 1, most));
}

std::optional<std::uint64_t> unit_queue::next() {
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return !units_.empty() || closed_; });
  // Empty here means closed: units queued before close are still served.
  if (units_.empty()) return std::nullopt;
  const std::uint64_t u = units_.front();
  units_.pop_front();
  return u;
}

void unit_queue::push(const std::vector<std::uint64_t>& units) {
  {
    const std::lock_guard lock(mutex_);
    units_.insert(units_.end(), units.begin(), units.end());
  }
  ready_.notify_all();
}

void unit_queue::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

std::size_t unit_queue::size() {
  const std::lock_guard lock(mutex_);
  return units_.size();
}

}  // namespace vpscan
