#pragma once

// A unit source that hands out a fixed list of units in the given order.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "sweep/unit_schedule.hpp"

namespace vpscan {

class listed_units final : public unit_source {
 public:
  explicit listed_units(std::vector<std::uint64_t> units) : units_(std::move(units)) {}
  std::optional<std::uint64_t> next() override {
    const std::lock_guard lock(mutex_);
    if (at_ == units_.size()) return std::nullopt;
    return units_[at_++];
  }

 private:
  std::mutex mutex_;
  std::vector<std::uint64_t> units_;
  std::size_t at_ = 0;
};

}  // namespace vpscan
