#include "sweep/winner_table.hpp"

#include <algorithm>

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y) {
  return std::lexicographical_compare(std::begin(x.i), std::end(x.i), std::begin(y.i), std::end(y.i));
}

winner_table::winner_table(std::size_t slots)
    : best_s_(slots + 1, pattern_of(std::numeric_limits<double>::infinity())), where_(slots), occupied_(slots, 0) {
  best_s_[slots] = std::numeric_limits<double>::quiet_NaN();
}

winner_table::winner_table(const winner_table& other) : winner_table(other.size()) {
  for (std::size_t first = 0; first < size(); first += group_slots) {
    std::unique_lock<std::mutex> lock;
    if (other.locks_ != nullptr) lock = std::unique_lock(other.lock_of(first));
    for (std::size_t k = first; k < std::min(size(), first + group_slots); ++k) {
      if (other.occupied_[k]) take(k, other.best_s_[k], other.where_[k]);
    }
  }
  version_ = other.version();
}

winner_table& winner_table::operator=(const winner_table& other) {
  if (this != &other) *this = winner_table(other);
  return *this;
}

void winner_table::share_between_threads() {
  if (locks_ == nullptr) locks_ = std::make_unique<std::mutex[]>(lock_count);
}

void winner_table::offer_shared(std::size_t k, double s, const grid_point& p) {
  // The best of a slot only decreases, so a point above it now is never taken: most offers end here.
  if (s > best_s(k)) return;
  const std::lock_guard lock(lock_of(k));
  if (occupied_[k] && !(s < best_s_[k]) && !(s == best_s_[k] && precedes(p, where_[k]))) return;
  take(k, s, p);
}

void winner_table::merge(const winner_table& other) {
  for (std::size_t k = 0; k < size(); ++k) {
    if (other.occupied(k)) offer(k, other.best_s_[k], other.where_[k]);
  }
}

sweep_result winner_table::to_result(const sweep_settings& settings, std::uint64_t out_of_range) && {
  keep_to_one_thread();
  return {slot_table(std::move(*this), settings), out_of_range};
}

sweep_result winner_table::to_result(const sweep_settings& settings, std::uint64_t out_of_range) const& {
  return winner_table(*this).to_result(settings, out_of_range);
}

}  // namespace vpscan
