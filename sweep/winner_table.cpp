#include "sweep/winner_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <limits>

namespace vpscan {

bool precedes(const grid_point& x, const grid_point& y) {
  return std::lexicographical_compare(std::begin(x.i), std::end(x.i), std::begin(y.i), std::end(y.i));
}

constexpr winner_table::chunk winner_table::all_infinite() {
  chunk c{};
  for (double& b : c.best) b = std::numeric_limits<double>::infinity();
  return c;
}

constinit const winner_table::chunk winner_table::empty_chunk = all_infinite();
constinit const winner_table::chunk winner_table::lone_chunk = all_infinite();

constinit const grid_point winner_table::no_point{};

std::size_t winner_table::chunk_bytes() { return sizeof(chunk); }

// A store's room doubles at three quarters used and halves at an eighth, so it never exceeds 8/3 of
// the most entries the store has held.
std::size_t winner_table::lone_bytes() { return sizeof(lone) * 8 / 3; }

namespace {

// Where chunk c's lone winner is first looked for in a store of `room` entries (a power of two):
// Fibonacci hashing of the chunk's number among its lock's chunks.
std::size_t home_of(std::size_t c, std::size_t lock_count, std::uint32_t room) {
  const std::uint64_t h = static_cast<std::uint64_t>(c / lock_count) * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(h >> (64 - __builtin_ctz(room)));
}

}  // namespace

winner_table::winner_table(std::size_t slots)
    : slots_(slots), chunks_(slots / chunk_slots + 1, 0), lones_(std::make_unique<lone_store[]>(lock_count)) {
  // The sentinel's chunk is made at once, so the kernels read NaN at index size().
  own_chunk(slots).best[slots % chunk_slots] = std::numeric_limits<double>::quiet_NaN();
}

winner_table::winner_table(const winner_table& other) : winner_table(other.size()) {
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    if (loaded(other.chunks_[c]) == 0) continue;
    std::unique_lock<std::mutex> lock;
    if (other.locks_ != nullptr) lock = std::unique_lock(other.lock_of(c * chunk_slots));
    if (other.chunks_[c] == lone_word()) {
      const lone& w = *other.find_lone(c);
      add_lone(w.slot - 1, w.s, w.p);
      chunks_[c] = lone_word();
      continue;
    }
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
    if (chunks_[c] == 0 || chunks_[c] == lone_word()) continue;
    chunk* h = reinterpret_cast<chunk*>(chunks_[c] ^ key());
    std::free(h->points);
    delete h;
  }
  if (lones_ != nullptr) {
    for (std::size_t l = 0; l < lock_count; ++l) std::free(lones_[l].entries);
  }
}

bool winner_table::lone_holds(std::size_t k) const {
  std::unique_lock<std::mutex> lock;
  if (locks_ != nullptr) lock = std::unique_lock(lock_of(k));
  if (chunks_[k / chunk_slots] != lone_word()) return (chunk_at(k).occupied >> (k % chunk_slots) & 1) != 0;
  return find_lone(k / chunk_slots)->slot == k + 1;
}

std::uint64_t winner_table::occupied_in_chunk(std::size_t c) const {
  const std::uintptr_t entry = entry_of(c);
  if (entry == 0) return 0;
  if (entry != lone_word()) return loaded(reinterpret_cast<const chunk*>(entry ^ key())->occupied);
  std::unique_lock<std::mutex> lock;
  if (locks_ != nullptr) lock = std::unique_lock(lock_of(c * chunk_slots));
  if (chunks_[c] != lone_word()) return chunk_at(c * chunk_slots).occupied;
  return std::uint64_t{1} << ((find_lone(c)->slot - 1) % chunk_slots);
}

double winner_table::lone_best(std::size_t k) const {
  std::unique_lock<std::mutex> lock;
  if (locks_ != nullptr) lock = std::unique_lock(lock_of(k));
  if (chunks_[k / chunk_slots] != lone_word()) return best_s_values()[k];
  const lone& w = *find_lone(k / chunk_slots);
  return w.slot == k + 1 ? w.s : std::numeric_limits<double>::infinity();
}

const grid_point& winner_table::where(std::size_t k) const {
  if (chunks_[k / chunk_slots] == lone_word()) {
    const lone& w = *find_lone(k / chunk_slots);
    return w.slot == k + 1 ? w.p : no_point;
  }
  const chunk& c = chunk_at(k);
  const std::uint64_t bit = std::uint64_t{1} << (k % chunk_slots);
  return (c.occupied & bit) != 0 ? c.points[rank_of(c.occupied, bit)] : no_point;
}

std::uint64_t winner_table::count() const {
  std::uint64_t occupied = 0;
  for (std::size_t c = 0; c < chunks_.size(); ++c) {
    const std::uintptr_t entry = loaded(chunks_[c]);
    if (entry == lone_word()) {
      ++occupied;
    } else if (entry != 0) {
      occupied += static_cast<std::uint64_t>(__builtin_popcountll(loaded(chunk_at(c * chunk_slots).occupied)));
    }
  }
  return occupied;
}

void winner_table::swap(winner_table& other) noexcept {
  std::swap(slots_, other.slots_);
  chunks_.swap(other.chunks_);
  std::swap(version_, other.version_);
  lones_.swap(other.lones_);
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

const winner_table::lone* winner_table::find_lone(std::size_t c) const {
  const lone_store& store = lones_[c % lock_count];
  if (store.room == 0) return nullptr;
  for (std::size_t at = home_of(c, lock_count, store.room);; at = (at + 1) & (store.room - 1)) {
    const lone& w = store.entries[at];
    if (w.slot == 0) return nullptr;
    if ((w.slot - 1) / chunk_slots == c) return &w;
  }
}

void winner_table::rehash(lone_store& store, std::uint32_t room) {
  auto* moved = static_cast<lone*>(std::calloc(room, sizeof(lone)));
  if (moved == nullptr) throw std::bad_alloc();
  for (std::uint32_t i = 0; i < store.room; ++i) {
    const lone& w = store.entries[i];
    if (w.slot == 0) continue;
    std::size_t at = home_of((w.slot - 1) / chunk_slots, lock_count, room);
    while (moved[at].slot != 0) at = (at + 1) & (room - 1);
    moved[at] = w;
  }
  std::free(store.entries);
  store.entries = moved;
  store.room = room;
}

void winner_table::add_lone(std::size_t k, double s, const grid_point& p) {
  const std::size_t c = k / chunk_slots;
  lone_store& store = lones_[c % lock_count];
  if ((std::uint64_t{store.used} + 1) * 4 > std::uint64_t{store.room} * 3) rehash(store, store.room == 0 ? 8 : store.room * 2);
  std::size_t at = home_of(c, lock_count, store.room);
  while (store.entries[at].slot != 0) at = (at + 1) & (store.room - 1);
  store.entries[at] = {k + 1, s, p};
  ++store.used;
}

void winner_table::erase_lone(lone* w) {
  lone_store& store = lones_[(w->slot - 1) / chunk_slots % lock_count];
  const std::size_t mask = store.room - 1;
  // Linear probing's deletion: each later entry of the run moves into the hole unless its home lies
  // cyclically in (hole, entry], where a lookup from its home would no longer cross the hole.
  auto hole = static_cast<std::size_t>(w - store.entries);
  for (std::size_t at = (hole + 1) & mask; store.entries[at].slot != 0; at = (at + 1) & mask) {
    const std::size_t home = home_of((store.entries[at].slot - 1) / chunk_slots, lock_count, store.room);
    const bool stays = hole <= at ? hole < home && home <= at : hole < home || home <= at;
    if (stays) continue;
    store.entries[hole] = store.entries[at];
    hole = at;
  }
  store.entries[hole].slot = 0;
  // A store an eighth used halves its room (to a quarter used), so chunks made from their lone
  // winners give the store's room back as they go; an empty store holds nothing.
  if (--store.used == 0) {
    std::free(store.entries);
    store = lone_store{};
  } else if (store.room > 8 && std::uint64_t{store.used} * 8 <= store.room) {
    rehash(store, store.room / 2);
  }
}

void winner_table::offer_held(std::size_t k, double s, const grid_point& p) {
  const std::size_t c = k / chunk_slots;
  const std::uintptr_t entry = chunks_[c];
  if (entry == 0 && slots_ < lone_from) return take(own_chunk(k), k, s, p);
  if (entry == 0) {
    // The chunk's first winner: a lone one, read by the kernels as +infinity (no change to version).
    add_lone(k, s, p);
    std::atomic_ref<std::uintptr_t>(chunks_[c]).store(lone_word(), std::memory_order_release);
    return;
  }
  if (entry == lone_word()) {
    lone& w = *find_lone(c);
    if (w.slot == k + 1) {
      if (s < w.s || (s == w.s && precedes(p, w.p))) w.s = s, w.p = p;
      return;
    }
    // A second slot of the chunk takes a winner: the chunk is made with both and published whole.
    auto* points = static_cast<grid_point*>(std::malloc(2 * sizeof(grid_point)));
    if (points == nullptr) throw std::bad_alloc();
    chunk* made = new (std::nothrow) chunk(empty_chunk);
    if (made == nullptr) {
      std::free(points);
      throw std::bad_alloc();
    }
    const std::size_t i = (w.slot - 1) % chunk_slots, j = k % chunk_slots;
    made->best[i] = w.s;
    made->best[j] = s;
    made->occupied = std::uint64_t{1} << i | std::uint64_t{1} << j;
    made->points = points;
    made->capacity = 2;
    points[i < j ? 0 : 1] = w.p;
    points[i < j ? 1 : 0] = p;
    erase_lone(&w);
    std::atomic_ref<std::uintptr_t>(chunks_[c]).store(reinterpret_cast<std::uintptr_t>(made) ^ key(),
                                                      std::memory_order_release);
    std::atomic_ref<std::uint64_t>(version_).fetch_add(1, std::memory_order_relaxed);
    return;
  }
  chunk& h = *reinterpret_cast<chunk*>(entry ^ key());
  const std::size_t j = k % chunk_slots;
  const std::uint64_t bit = std::uint64_t{1} << j;
  if ((h.occupied & bit) == 0 || s < h.best[j] || (s == h.best[j] && precedes(p, h.points[rank_of(h.occupied, bit)])))
    take(h, k, s, p);
}

void winner_table::take(chunk& c, std::size_t k, double s, const grid_point& p) {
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
  // The best of a slot only decreases and never lies below what the kernels read, so a point above
  // that now is never taken: most offers end here.
  if (s > best_s_values()[k]) return;
  const std::lock_guard lock(lock_of(k));
  offer_held(k, s, p);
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
