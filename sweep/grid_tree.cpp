#include "sweep/grid_tree.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

// Why a dropped box holds no winner. The box's enclosure (grid_enclosure.hpp) holds every block's
// computed slot position and is below every computed s of its points. When the positions all lie
// inside the table, each point goes to one of the slots from the truncation of the lowest position
// to that of the highest (truncation is monotone); if each of those slots holds a best s strictly
// below the bound, every point of the box has a larger s than a grid point of its own slot, so it is
// neither the slot's winner nor tied with it (the best only decreases as the sweep goes on, and the
// tables of other threads hold grid points too: fast_sweep.cpp). When every position lies outside
// the table, every point of the box is counted as outside, as the block filter would count it.
// Whatever the tree drops, the unit kernel's table and count are those of the full sweep.

namespace vpscan {

namespace {

std::atomic<std::uint64_t> tiles_count{0}, nodes_count{0}, leaves_count{0}, dropped_count{0}, outside_count{0},
    skipped_count{0}, plan_ns{0}, wait_ns{0};

std::uint64_t since(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
}

// -1: every position outside the table; 1: the box is dropped; 0: neither.
int decide(const box_enclosure& e, best_s_view best_s, std::size_t slots) {
  if (!e.finite) return 0;
  const double top = static_cast<double>(slots);
  if (e.position_hi <= -1.0 || e.position_lo >= top) return -1;
  if (!(e.position_lo > -1.0 && e.position_hi < top)) return 0;
  const auto first = static_cast<std::size_t>(static_cast<std::int64_t>(e.position_lo));
  const auto last = static_cast<std::size_t>(static_cast<std::int64_t>(e.position_hi));
  // A table shared by threads changes while it is read: each entry is loaded whole (best_s_view.hpp).
  for (std::size_t k = first; k <= last; ++k) {
    if (!(best_s[k] < e.s_low)) return 0;
  }
  return 1;
}

// The largest best s of the slots a box that decide kept may reach (+infinity when it may reach
// past the table or has no finite enclosure).
double highest_best(const box_enclosure& e, best_s_view best_s, std::size_t slots) {
  constexpr double unknown = std::numeric_limits<double>::infinity();
  if (!e.finite || !(e.position_lo > -1.0 && e.position_hi < static_cast<double>(slots))) return unknown;
  const auto first = static_cast<std::size_t>(static_cast<std::int64_t>(e.position_lo));
  const auto last = static_cast<std::size_t>(static_cast<std::int64_t>(e.position_hi));
  double highest = -unknown;
  for (std::size_t k = first; k <= last; ++k) highest = std::max(highest, static_cast<double>(best_s[k]));
  return highest;
}

}  // namespace

// Cuts the tile's a_0 and b_0 ranges at every box's ends, so that each box holds whole cells, and
// gives each cell the surviving rectangles and outside blocks of the boxes that hold it.
void index_cells(const index_box& tile, tile_plan& plan) {
  for (std::size_t axis = 0; axis < 2; ++axis) {
    const std::uint32_t lo = tile.lo[axis], size = tile.hi[axis] - lo + 1;
    std::vector<char> starts(size, 0);
    starts[0] = 1;
    for (const auto* boxes : {&plan.survivors, &plan.outside}) {
      for (const index_box& box : *boxes) {
        starts[box.lo[axis] - lo] = 1;
        if (box.hi[axis] + 1 - lo < size) starts[box.hi[axis] + 1 - lo] = 1;
      }
    }
    std::vector<std::uint32_t>& at = plan.cell_at[axis];
    at.resize(size);
    std::uint32_t cell = 0;
    for (std::uint32_t k = 0; k < size; ++k) {
      if (k > 0 && starts[k] != 0) ++cell;
      at[k] = cell;
    }
    plan.first[axis] = lo;
    if (axis == 1) plan.cell_columns = cell + 1;
  }
  const std::uint32_t rows = plan.cell_at[0].back() + 1;
  plan.cells.assign(std::size_t{rows} * plan.cell_columns, {});
  // Each box's first and last cell on each axis; it holds the cells between (inclusive).
  const auto each_cell = [&plan](const index_box& box, auto f) {
    const std::uint32_t r0 = plan.cell_at[0][box.lo[0] - plan.first[0]],
                        r1 = plan.cell_at[0][box.hi[0] - plan.first[0]];
    const std::uint32_t c0 = plan.cell_at[1][box.lo[1] - plan.first[1]],
                        c1 = plan.cell_at[1][box.hi[1] - plan.first[1]];
    for (std::uint32_t r = r0; r <= r1; ++r) {
      for (std::uint32_t c = c0; c <= c1; ++c) f(plan.cells[std::size_t{r} * plan.cell_columns + c]);
    }
  };
  for (const index_box& box : plan.survivors) {
    each_cell(box, [&box](tile_plan::cell& c) {
      c.sweep.push_back({box.lo[2], box.hi[2] + 1, box.lo[3], box.hi[3] + 1});
    });
  }
  for (const index_box& box : plan.outside) {
    const std::uint64_t blocks = std::uint64_t{box.hi[2] - box.lo[2] + 1} * (box.hi[3] - box.lo[3] + 1);
    each_cell(box, [blocks](tile_plan::cell& c) { c.outside_blocks += blocks; });
  }
  for (tile_plan::cell& c : plan.cells) merge_rectangles(c.sweep);
}

void merge_rectangles(std::vector<weight_rectangle>& rectangles) {
  const auto join = [&rectangles](auto order, auto meets, auto extend) {
    std::sort(rectangles.begin(), rectangles.end(), order);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < rectangles.size(); ++k) {
      if (kept > 0 && meets(rectangles[kept - 1], rectangles[k])) {
        extend(rectangles[kept - 1], rectangles[k]);
      } else {
        rectangles[kept++] = rectangles[k];
      }
    }
    rectangles.resize(kept);
  };
  using rectangle = weight_rectangle;
  join(
      [](const rectangle& x, const rectangle& y) {
        return std::tie(x.row_begin, x.row_end, x.column_begin) < std::tie(y.row_begin, y.row_end, y.column_begin);
      },
      [](const rectangle& x, const rectangle& y) {
        return x.row_begin == y.row_begin && x.row_end == y.row_end && x.column_end == y.column_begin;
      },
      [](rectangle& x, const rectangle& y) { x.column_end = y.column_end; });
  join(
      [](const rectangle& x, const rectangle& y) {
        return std::tie(x.column_begin, x.column_end, x.row_begin) <
               std::tie(y.column_begin, y.column_end, y.row_begin);
      },
      [](const rectangle& x, const rectangle& y) {
        return x.column_begin == y.column_begin && x.column_end == y.column_end && x.row_end == y.row_begin;
      },
      [](rectangle& x, const rectangle& y) { x.row_end = y.row_end; });
  std::sort(rectangles.begin(), rectangles.end(), [](const rectangle& x, const rectangle& y) {
    return std::tie(x.row_begin, x.column_begin) < std::tie(y.row_begin, y.column_begin);
  });
}

tree_counts tree_counts_now() {
  return {tiles_count.load(),   nodes_count.load(),   leaves_count.load(), dropped_count.load(),
          outside_count.load(), skipped_count.load(), plan_ns.load(),      wait_ns.load()};
}

void count_skipped_unit() { skipped_count.fetch_add(1, std::memory_order_relaxed); }

tile_plan plan_tile(const sweep_settings& settings, const sweep_axes& axes, const index_box& tile, best_s_view best_s,
                    std::size_t slots, const tree_shape& shape) {
  const auto start = std::chrono::steady_clock::now();
  tile_plan plan;
  std::uint64_t nodes = 0, leaves = 0, dropped = 0, outside = 0;
  const std::array<std::uint32_t, 4> least{shape.leaf_ab, shape.leaf_ab, shape.leaf_beta, shape.leaf_beta};
  // Past the leaves, only the weights may be split (down to fine_beta).
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  const std::array<std::uint32_t, 4> fine{most, most, shape.fine_beta, shape.fine_beta};
  const std::array<const std::vector<double>*, 4> values{&axes.a_0, &axes.b_0, &axes.beta_0.value, &axes.beta_1.value};
  grid_enclosure enclosure(settings, axes);
  enclosure.prepare(tile);
  // Each box with the lower bound of s of the box it was split from and, when it was split from it
  // in one weight, the other component's share of the enclosure, which the split leaves as it was.
  struct open_box {
    index_box box;
    double parent_low;
    int kept;  // -1, or the component whose share is `share`
    grid_enclosure::component_box share;
  };
  std::vector<open_box> stack{{tile, -std::numeric_limits<double>::infinity(), -1, {}}};
  // The units' terms joined over each range of a_0 and b_0 met: many boxes share one.
  std::map<std::array<std::uint32_t, 4>, grid_enclosure::joined_units> joined;
  while (!stack.empty()) {
    const open_box top = stack.back();
    stack.pop_back();
    const index_box& box = top.box;
    ++nodes;
    const std::array<std::uint32_t, 4> key{box.lo[0], box.hi[0], box.lo[1], box.hi[1]};
    auto at = joined.find(key);
    if (at == joined.end()) at = joined.emplace(key, enclosure.join(box)).first;
    grid_enclosure::component_box shares[2];
    for (int k = 0; k < 2; ++k) {
      shares[k] = top.kept == k ? top.share : enclosure.enclose_component(box, at->second, k);
    }
    const box_enclosure e = enclosure.combine(shares[0], shares[1]);
    const int verdict = decide(e, best_s, slots);
    if (verdict == 1) {
      dropped += box.blocks();
      continue;
    }
    if (verdict == -1) {
      outside += box.blocks();
      plan.outside.push_back(box);
      continue;
    }
    // Split the side of widest values among those that may still be split, at its middle index.
    const auto widest_side = [&box, &values](const std::array<std::uint32_t, 4>& below) {
      std::size_t side = 4;
      double widest = -1.0;
      for (std::size_t k = 0; k < 4; ++k) {
        if (box.hi[k] - box.lo[k] + 1 <= below[k]) continue;
        const double w = (*values[k])[box.hi[k]] - (*values[k])[box.lo[k]];
        if (w > widest) widest = w, side = k;
      }
      return side;
    };
    std::size_t side = widest_side(least);
    // A leaf whose bound rose by d from its parent's and lies less than shape.reach d below the
    // highest best it reaches is split on in the weights, down to fine_beta of each: the bound of a
    // half tends to rise by half as much again, so the parts may clear the slots' best.
    if (side == 4 && shape.fine_beta > 0 && e.finite) {
      const double rise = e.s_low - top.parent_low;
      if (rise > 0.0 && highest_best(e, best_s, slots) - e.s_low < shape.reach * rise) side = widest_side(fine);
    }
    if (side == 4) {
      ++leaves;
      plan.survivors.push_back(box);
      continue;
    }
    const std::uint32_t middle = box.lo[side] + (box.hi[side] - box.lo[side]) / 2;
    index_box low = box, high = box;
    low.hi[side] = middle;
    high.lo[side] = middle + 1;
    // Splitting beta_0 leaves component 1's share as it was, splitting beta_1 component 0's.
    const int kept = side == 2 ? 1 : side == 3 ? 0 : -1;
    const grid_enclosure::component_box share = kept < 0 ? grid_enclosure::component_box{} : shares[kept];
    stack.push_back({high, e.s_low, kept, share});
    stack.push_back({low, e.s_low, kept, share});
  }
  index_cells(tile, plan);
  tiles_count.fetch_add(1, std::memory_order_relaxed);
  nodes_count.fetch_add(nodes, std::memory_order_relaxed);
  leaves_count.fetch_add(leaves, std::memory_order_relaxed);
  dropped_count.fetch_add(dropped, std::memory_order_relaxed);
  outside_count.fetch_add(outside, std::memory_order_relaxed);
  plan_ns.fetch_add(since(start), std::memory_order_relaxed);
  return plan;
}

namespace {

// Strict scans whose weight axes have at least this many values use the tree unless told otherwise
// (measured: 0.70 of the flat engine's CPU at 1000 values per axis and 0.40 at 2000; 1.04 at 400,
// and 1.15 for accurate scans at 1000).
constexpr std::uint32_t automatic_least = 800;

// How many tiles ahead a waiting thread plans (within the next row of tiles).
constexpr std::uint64_t lookahead = 64;

std::atomic<tree_use> policy{tree_use::automatic};
std::mutex policy_mutex;
tree_shape policy_shape;

}  // namespace

void set_tree_policy(tree_use use, tree_shape shape) {
  const std::lock_guard lock(policy_mutex);
  policy_shape = shape;
  policy.store(use);
}

bool grid_tree::pays(const sweep_settings& settings) {
  switch (policy.load()) {
    case tree_use::always:
      return true;
    case tree_use::never:
      return false;
    case tree_use::automatic:
      break;
  }
  return settings.moment == moment_mode::strict && settings.axes[axis_beta_0].count >= automatic_least &&
         settings.axes[axis_beta_1].count >= automatic_least && settings.axes[axis_a_0].count >= 16 &&
         settings.axes[axis_b_0].count >= 16;
}

// Measured (strict, 15 threads, CPU-s): at 2000 values per axis, leaves of 64 weights with splits
// down to 16 near the slots' best took 192 against 239 for leaves of 128; at 1000, leaves of 128
// with splits down to 32 took 33 against 36, and leaves of 32 some 39.
tree_shape grid_tree::shape_for(const sweep_settings& settings) {
  {
    const std::lock_guard lock(policy_mutex);
    if (policy.load() == tree_use::always) return policy_shape;
  }
  tree_shape shape;
  const std::uint32_t weights = std::min(settings.axes[axis_beta_0].count, settings.axes[axis_beta_1].count);
  shape.leaf_beta = weights >= 1500 ? 64 : 128;
  shape.fine_beta = shape.leaf_beta / 4;
  return shape;
}

grid_tree::grid_tree(const sweep_settings& settings, const sweep_axes& axes)
    : settings_(settings),
      axes_(axes),
      shape_(shape_for(settings)),
      tiles_b_((std::uint64_t{settings.axes[axis_b_0].count} + shape_.tile - 1) / shape_.tile) {}

std::uint64_t grid_tree::tile_of(std::uint32_t i0, std::uint32_t i1) const {
  return std::uint64_t{i0 / shape_.tile} * tiles_b_ + i1 / shape_.tile;
}

std::shared_ptr<grid_tree::entry> grid_tree::entry_of(std::uint64_t tile) {
  const std::lock_guard lock(mutex_);
  std::shared_ptr<entry>& slot = entries_[tile];
  if (!slot) {
    slot = std::make_shared<entry>();
    const std::uint64_t row = tile / tiles_b_;
    if (row >= 2) entries_.erase(entries_.begin(), entries_.lower_bound((row - 2) * tiles_b_));
  }
  return entries_[tile];
}

bool grid_tree::try_plan(std::uint64_t tile, entry& e, best_s_view best_s, std::size_t slots) {
  {
    const std::lock_guard lock(e.mutex);
    if (e.state != 0) return false;
    e.state = 1;
  }
  index_box box;
  const auto a = static_cast<std::uint32_t>(tile / tiles_b_) * shape_.tile;
  const auto b = static_cast<std::uint32_t>(tile % tiles_b_) * shape_.tile;
  box.lo = {a, b, 0, 0};
  box.hi = {std::min(a + shape_.tile, settings_.axes[axis_a_0].count) - 1,
            std::min(b + shape_.tile, settings_.axes[axis_b_0].count) - 1, settings_.axes[axis_beta_0].count - 1,
            settings_.axes[axis_beta_1].count - 1};
  auto plan = std::make_shared<const tile_plan>(plan_tile(settings_, axes_, box, best_s, slots, shape_));
  {
    const std::lock_guard lock(e.mutex);
    e.plan = std::move(plan);
    e.state = 2;
  }
  e.done.notify_all();
  return true;
}

// A thread that finds its tile being planned by another plans the next tiles of the sweep order
// meanwhile (the threads take neighbouring units, so they need those next), then waits.
std::shared_ptr<const tile_plan> grid_tree::plan_for(std::uint32_t i0, std::uint32_t i1, best_s_view best_s,
                                                     std::size_t slots) {
  const std::uint64_t tile = tile_of(i0, i1);
  const std::uint64_t tiles =
      (std::uint64_t{settings_.axes[axis_a_0].count} + shape_.tile - 1) / shape_.tile * tiles_b_;
  const std::shared_ptr<entry> e = entry_of(tile);
  if (!try_plan(tile, *e, best_s, slots)) {
    // Not past the next row of tiles: plans of rows two behind the newest are forgotten, so planning
    // further would forget plans still in use.
    const std::uint64_t end = std::min({tiles, tile + 1 + lookahead, (tile / tiles_b_ + 2) * tiles_b_});
    for (std::uint64_t next = tile + 1; next < end; ++next) {
      {
        const std::lock_guard lock(e->mutex);
        if (e->state == 2) break;
      }
      try_plan(next, *entry_of(next), best_s, slots);
    }
  }
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(e->mutex);
  e->done.wait(lock, [&] { return e->state == 2; });
  wait_ns.fetch_add(since(start), std::memory_order_relaxed);
  return e->plan;
}

}  // namespace vpscan
