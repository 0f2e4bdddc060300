#include "sweep/winner_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <limits>

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y) {
  return std::lexicographical_compare(std::begin(x.i), std::end(x.i), std::begin(y.i), std::end(y.i));
}

constinit const winner_table::chunk winner_table::empty_chunk = [] {
  chunk c{};
  for (double& b : c.best) b = std::numeric_limits<double>::infinity();
  return c;
}();

constinit const grid_point winner_table::no_point{};

std::size_t winner_table::chunk_bytes() { return sizeof(chunk); }

winner_table::winner_table(std::size_t slots) : slots_(slots), chunks_(slots / chunk_slots + 1, 0) {
  // The sentinel's chunk is made at once, so the kernels read NaN at index size().
  own_chunk(slots).best[slots % chunk_slots] = std::numeric_limits<double>::quiet_NaN();
}

winner_table::winner_table(const winner_table& other) : winner_table(other.size()) {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (loaded(other.chunks_[c]) == 0) continue;
    std::unique_lock<std::mutex> lock;
    if (other.locks_ != nullptr) lock = std::unique_lock(other.lock_of(c * chunk_slots));
    const chunk& from = other.chunk_at(c * chunk_slots);
    chunk& to = own_chunk(c * chunk_slots);
    std::copy(std::begin(from.best), std::end(from.best), std::begin(to.best));
    const auto count = static_cast<std::uint32_t>(__builtin_popcountll(from.occupied));
    if (count > 0) {
      to.points = static_cast<grid_point*>(std::malloc(count * sizeof(grid_point)));
      if (to.points == nullptr) throw std::bad_alloc();
      std::copy(from.points, from.points + count, to.points);
      to.capacity = count;
    }
    to.occupied = from.occupied;
  }
  version_ = other.version();
}

winner_table& winner_table::operator=(const winner_table& other) {
  if (this != &other) *this = winner_table(other);
  return *this;
}

winner_table::~winner_table() {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (chunks_[c] == 0) continue;
    chunk* h = reinterpret_cast<chunk*>(chunks_[c] ^ key());
    std::free(h->points);
    delete h;
  }
}

std::uint64_t winner_table::count() const {
  std::uint64_t occupied = 0;
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (loaded(chunks_[c]) != 0) occupied += static_cast<std::uint64_t>(__builtin_popcountll(loaded(chunk_at(c * chunk_slots).occupied)));
  }
  return occupied;
}

void winner_table::swap(winner_table& other) noexcept {
  std::swap(slots_, other.slots_);
  chunks_.swap(other.chunks_);
  std::swap(version_, other.version_);
  locks_.swap(other.locks_);
}

void winner_table::share_between_threads() {
  if (locks_ == nullptr) locks_ = std::make_unique<std::mutex[]>(lock_count);
}

winner_table::chunk& winner_table::own_chunk(std::size_t k) {
  std::uintptr_t& entry = chunks_[k / chunk_slots];
  if (entry == 0) {
    chunk* made = new chunk(empty_chunk);
    // Published whole, after its values: a kernel that loads the entry sees them (best_s_view).
    std::atomic_ref<std::uintptr_t>(entry).store(reinterpret_cast<std::uintptr_t>(made) ^ key(),
                                                 std::memory_order_release);
  }
  return *reinterpret_cast<chunk*>(entry ^ key());
}

void winner_table::take(std::size_t k, double s, const grid_point& p) {
  chunk& c = own_chunk(k);
  const std::size_t j = k % chunk_slots;
  const std::uint64_t bit = std::uint64_t{1} << j;
  const std::size_t at = rank_of(c.occupied, bit);
  if ((c.occupied & bit) == 0) {
    // A new occupied slot: its point goes in at its rank, the later ones one place on. The room grows
    // by half (one at a time while small), so a chunk of few winners holds about their points.
    const auto count = static_cast<std::uint32_t>(__builtin_popcountll(c.occupied));
    if (count == c.capacity) {
      const std::uint32_t room = count < 4 ? count + 1 : std::min<std::uint32_t>(count + count / 2, chunk_slots);
      auto* grown = static_cast<grid_point*>(std::realloc(c.points, room * sizeof(grid_point)));
      if (grown == nullptr) throw std::bad_alloc();
      c.points = grown;
      c.capacity = room;
    }
    std::copy_backward(c.points + at, c.points + count, c.points + count + 1);
  }
  c.points[at] = p;
  store(c.best[j], s);
  store(c.occupied, c.occupied | std::uint64_t{1} << j);
  std::atomic_ref<std::uint64_t>(version_).fetch_add(1, std::memory_order_relaxed);
}

void winner_table::offer_shared(std::size_t k, double s, const grid_point& p) {
  // The best of a slot only decreases, so a point above it now is never taken: most offers end here.
  if (s > best_s(k)) return;
  const std::lock_guard lock(lock_of(k));
  if (takes(k, s, p)) take(k, s, p);
}

void winner_table::merge(const winner_table& other) {
  // Only the slots this table has: a table handed over (of no slots) takes nothing.
  other.for_each_winner([this](std::size_t k, double s, const grid_point& p) {
    if (k < size()) offer(k, s, p);
  });
}

sweep_result winner_table::to_result(const sweep_settings& settings, std::uint64_t out_of_range) && {
  keep_to_one_thread();
  return {slot_table(std::move(*this), settings), out_of_range};
}

sweep_result winner_table::to_result(const sweep_settings& settings, std::uint64_t out_of_range) const& {
  return winner_table(*this).to_result(settings, out_of_range);
}

}  // namespace vpscan
