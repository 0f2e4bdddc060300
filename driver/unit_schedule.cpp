/*
 * Hands out units through one shared counter, so that no two threads get the same one; finished
 * units are passed over.
 */
#include "driver/unit_schedule.hpp"

std::optional<std::uint64_t> pending_units::next() {
  for (;;) {
    const std::uint64_t u = next_.fetch_add(1, std::memory_order_relaxed);
    if (u >= done_.size()) return std::nullopt;
    if (!done_.contains(u)) return u;
  }
}
