#include "sweep/unit_set.hpp"

#include <algorithm>
#include <utility>

namespace vpscan {

unit_set unit_set::all(std::uint64_t size, scan_part part) {
  unit_set set(size, part);
  const std::uint64_t first = set.next_missing(0);
  if (first == size) return set;
  std::uint64_t last = size - 1;
  while (!in_part(last, part)) --last;
  set.runs_.push_back({first, last + 1});
  set.count_ = part_size(size, part);
  return set;
}

std::optional<unit_set> unit_set::of_runs(std::uint64_t size, scan_part part, std::vector<run> runs) {
  unit_set set(size, part);
  std::uint64_t count = 0;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const run& r = runs[k];
    if (r.lo >= r.hi || r.hi > size || !in_part(r.lo, part) || !in_part(r.hi - 1, part)) return std::nullopt;
    if (k > 0 && (runs[k - 1].hi >= r.lo || set.none_between(runs[k - 1].hi, r.lo))) return std::nullopt;
    count += part_units_in(r.lo, r.hi, part);
  }
  set.runs_ = std::move(runs);
  set.count_ = count;
  return set;
}

bool unit_set::none_between(std::uint64_t lo, std::uint64_t hi) const {
  if (hi <= lo || part_.whole()) return hi <= lo;
  // A part of N holds about one unit in N, nearly always one of the first few: those are looked at
  // one by one, and only a longer gap is counted in closed form (a unit between the frontier and a
  // seed unit far beyond it asks at every insert).
  constexpr std::uint64_t looked_at = 64;
  const std::uint64_t near = hi - lo <= looked_at ? hi : lo + looked_at;
  for (std::uint64_t u = lo; u < near; ++u) {
    if (in_part(u, part_)) return false;
  }
  return part_units_in(near, hi, part_) == 0;
}

bool unit_set::contains(std::uint64_t u) const {
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), u, [](std::uint64_t x, const run& r) { return x < r.lo; });
  return after != runs_.begin() && u < (after - 1)->hi && in_part(u, part_);
}

bool unit_set::insert(std::uint64_t u) {
  if (u >= size_ || !in_part(u, part_)) return false;
  // Beyond every run: the sweep's usual case, a unit past the frontier.
  if (runs_.empty() || u >= runs_.back().hi) {
    if (!runs_.empty() && none_between(runs_.back().hi, u)) {
      runs_.back().hi = u + 1;
    } else {
      runs_.push_back({u, u + 1});
    }
    ++count_;
    return true;
  }
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), u, [](std::uint64_t x, const run& r) { return x < r.lo; });
  const bool has_before = after != runs_.begin();
  if (has_before && u < (after - 1)->hi) return false;
  const bool join_before = has_before && none_between((after - 1)->hi, u);
  const bool join_after = none_between(u + 1, after->lo);  // `after` exists: u is below the last run's end
  if (join_before && join_after) {
    (after - 1)->hi = after->hi;
    runs_.erase(after);
  } else if (join_before) {
    (after - 1)->hi = u + 1;
  } else if (join_after) {
    after->lo = u;
  } else {
    runs_.insert(after, run{u, u + 1});
  }
  ++count_;
  return true;
}

void unit_set::insert_all(const unit_set& other) {
  if (other.runs_.empty()) return;
  std::vector<run> merged;
  merged.reserve(runs_.size() + other.runs_.size());
  auto a = runs_.cbegin();
  auto b = other.runs_.cbegin();
  while (a != runs_.cend() || b != other.runs_.cend()) {
    const bool from_a = b == other.runs_.cend() || (a != runs_.cend() && a->lo <= b->lo);
    const run next = from_a ? *a++ : *b++;
    if (!merged.empty() && (next.lo <= merged.back().hi || none_between(merged.back().hi, next.lo))) {
      merged.back().hi = std::max(merged.back().hi, next.hi);
    } else {
      merged.push_back(next);
    }
  }
  std::uint64_t count = 0;
  for (const run& r : merged) count += part_units_in(r.lo, r.hi, part_);
  runs_ = std::move(merged);
  count_ = count;
}

std::uint64_t unit_set::next_missing(std::uint64_t u) const {
  auto at = std::upper_bound(runs_.begin(), runs_.end(), u, [](std::uint64_t x, const run& r) { return x < r.lo; });
  if (at != runs_.begin() && u < (at - 1)->hi) u = (at - 1)->hi;
  for (;;) {
    while (u < size_ && !in_part(u, part_)) ++u;
    // A run starts at a unit of the part: u, if it is not in the set, is the answer.
    if (u >= size_) return size_;
    if (at == runs_.end() || u < at->lo) return u;
    u = at->hi;
    ++at;
  }
}

}  // namespace vpscan
