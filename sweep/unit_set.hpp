#pragma once

// A set of sweep units (numbered 0 .. size - 1) of one part of a scan (scan_part.hpp): the finished
// units of a scan. It is held as runs, each every unit of the part from its first to its last unit,
// so that its memory follows the set's structure, not the grid: a scan's finished units are every
// unit of its part below a frontier but for the few in flight, and the few finished beyond it,
// which is a few runs however large the grid.
//
// The runs are in increasing order and canonical: each starts and ends at a unit of the part, and
// between two runs lies a unit of the part not in the set (runs with none between them are one).
// So two sets of the same units have the same runs.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sweep/scan_part.hpp"

namespace vpscan {

class unit_set {
 public:
  struct run {
    std::uint64_t lo = 0, hi = 0;  // every unit of the set's part in lo .. hi - 1
    bool operator==(const run&) const = default;
  };

  // The empty set of the units of `part` among `size` units.
  explicit unit_set(std::uint64_t size = 0, scan_part part = {}) : size_(size), part_(part) {}
  // Every unit of `part` among `size` units.
  static unit_set all(std::uint64_t size, scan_part part = {});
  // The set of `runs`, or nothing when they are not the canonical runs of a set of the units of
  // `part` among `size` units (out of order, overlapping, beyond size, not starting or ending at a
  // unit of the part, or two with no unit of the part between them).
  static std::optional<unit_set> of_runs(std::uint64_t size, scan_part part, std::vector<run> runs);

  std::uint64_t size() const { return size_; }
  const scan_part& part() const { return part_; }
  bool contains(std::uint64_t u) const;
  // Adds unit u; false when it was in already, or is not a unit of the part below size(). Cheapest
  // for a unit beyond every unit of the set.
  bool insert(std::uint64_t u);
  // Adds every unit of `other`, a set of the same size and part.
  void insert_all(const unit_set& other);
  // Number of units in the set.
  std::uint64_t count() const { return count_; }
  // True when every unit of the part is in the set.
  bool full() const { return count_ == part_size(size_, part_); }
  // The least unit of the part not in the set from `u` on, or size() when there is none.
  std::uint64_t next_missing(std::uint64_t u) const;

  std::span<const run> runs() const { return runs_; }

  bool operator==(const unit_set& other) const {
    return size_ == other.size_ && part_ == other.part_ && runs_ == other.runs_;
  }

 private:
  // True when no unit of the part lies in lo .. hi - 1.
  bool none_between(std::uint64_t lo, std::uint64_t hi) const;

  std::uint64_t size_;
  scan_part part_;
  std::vector<run> runs_;
  std::uint64_t count_ = 0;
};

}  // namespace vpscan
