#pragma once

// Which units a sweep covers and in what order: the threads of a sweep_job ask a unit_source for
// their next unit, so a caller can skip finished units or serve units from another process.

#include <atomic>
#include <cstdint>
#include <optional>

#include "driver/unit_set.hpp"

class unit_source {
 public:
  virtual ~unit_source() = default;
  // The next unit to sweep, or nothing once there is no more work. Called by many threads at once;
  // may block until a unit is available.
  virtual std::optional<std::uint64_t> next() = 0;
};

// Every unit of 0 .. done.size() - 1 not in `done`, in increasing order, each handed out once.
class pending_units final : public unit_source {
 public:
  explicit pending_units(const unit_set& done) : done_(done) {}
  std::optional<std::uint64_t> next() override;

 private:
  const unit_set& done_;
  std::atomic<std::uint64_t> next_{0};
};
