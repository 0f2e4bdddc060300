#pragma once

// The hierarchical pruning of a grid scan: tiles of units (ranges of a_0 and b_0 indices) split
// depth first into boxes of (a_0, b_0, beta_0, beta_1) indices, each box enclosed
// (grid_enclosure.hpp) and dropped when none of its points can win a slot. A unit then sweeps only
// the boxes of its tile that hold it and survived.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sweep/grid.hpp"
#include "sweep/grid_enclosure.hpp"
#include "sweep/kernels/best_s_view.hpp"
#include "sweep/sweep_axes.hpp"

namespace vpscan {

// What the tree leaves of one tile: the boxes to sweep, and the boxes whose every block lies outside
// the table (their points count as outside without being swept). The boxes the tree dropped (no
// point can win) are not listed. The listed and the dropped boxes partition the tile.
// [row_begin, row_end) x [column_begin, column_end) of (beta_0, beta_1) indices.
struct weight_rectangle {
  std::uint32_t row_begin, row_end, column_begin, column_end;
};

// Joins rectangles that share their rows and meet side by side, then those that share their columns
// and meet end to end, so that the filter's tiles of rows span as many columns as it can; the
// result, in order of row_begin then column_begin, covers the same indices.
void merge_rectangles(std::vector<weight_rectangle>& rectangles);

struct tile_plan {
  std::vector<index_box> survivors;
  std::vector<index_box> outside;
  // The same per unit. The boxes' ranges of a_0 and of b_0 cut the tile into cells, so that every
  // box holds each cell whole or not at all and the units of a cell share what the plan leaves them:
  // the surviving boxes' weight rectangles holding the cell, merged, and the blocks of the outside
  // boxes holding it.
  struct cell {
    std::vector<weight_rectangle> sweep;
    std::uint64_t outside_blocks = 0;
  };
  std::array<std::uint32_t, 2> first{};  // the tile's first a_0 and b_0 indices
  std::array<std::vector<std::uint32_t>, 2>
      cell_at;  // per index of the tile's a_0 (b_0) range, its cell's row (column)
  std::uint32_t cell_columns = 0;
  std::vector<cell> cells;
  // The cell of unit (i0, i1) of the tile (built by plan_tile).
  const cell& cell_of(std::uint32_t i0, std::uint32_t i1) const {
    return cells[std::size_t{cell_at[0][i0 - first[0]]} * cell_columns + cell_at[1][i1 - first[1]]];
  }
};

// The tree's sizes: a tile spans `tile` indices of a_0 and of b_0; a box is not split below `leaf_ab`
// indices of a_0 and b_0 or `leaf_beta` of each weight.
// Past those sizes, a box whose bound rose from its parent's by d and lies less than reach d below
// the best s it must clear is split on in the weights down to fine_beta of each (0: never).
struct tree_shape {
  std::uint32_t tile = 32, leaf_ab = 8, leaf_beta = 128;
  std::uint32_t fine_beta = 0;
  double reach = 2.0;
};

// Process-wide tallies of the tree's work, for benchmarks (like filter_counts).
struct tree_counts {
  std::uint64_t tiles = 0, nodes = 0, leaves = 0, dropped_blocks = 0, outside_blocks = 0;
  std::uint64_t skipped_units = 0;  // units whose every block the tree dropped or counted as outside
  std::uint64_t plan_nanoseconds = 0, wait_nanoseconds = 0;  // threads' time planning, and waiting for plans
};
tree_counts tree_counts_now();
// Counts one unit that needed no sweep.
void count_skipped_unit();

// The plan of `tile` (its beta ranges the whole axes): a box is dropped when its bound of s is strictly
// above the best s (best_s, slots entries) of every slot its vp may reach. Every best_s entry must be
// +infinity or the computed s of a grid point in that slot, so that a dropped box holds no winner.
tile_plan plan_tile(const sweep_settings& settings, const sweep_axes& axes, const index_box& tile, best_s_view best_s,
                    std::size_t slots, const tree_shape& shape);

// Fills plan's cells (tile_plan::cell_of) from its survivors and outside boxes, which lie within
// `tile` (plan_tile does this for the plans it makes).
void index_cells(const index_box& tile, tile_plan& plan);

// Whether sweeps use the tree: where the grid is large enough for it to pay (automatic), on every
// grid with a given shape (for tests and benchmarks, which compare the engines on small grids), or
// never. Process-wide; the result of a sweep never depends on it.
enum class tree_use { automatic, always, never };
void set_tree_policy(tree_use use, tree_shape shape = {});

// The plans of a scan's tiles, shared by the threads of one sweep: each tile planned once, against
// the table of the first thread that needs it. Plans of tiles two rows of tiles behind the newest
// are forgotten (a unit that needs one again, out of the sweep's order, has it planned again).
class grid_tree {
 public:
  grid_tree(const sweep_settings& settings, const sweep_axes& axes);
  grid_tree(const grid_tree&) = delete;
  grid_tree& operator=(const grid_tree&) = delete;

  // Whether the sweeps of `settings` use the tree (tree_policy), and with which shape.
  static bool pays(const sweep_settings& settings);
  static tree_shape shape_for(const sweep_settings& settings);

  // The plan of the tile of unit (i0, i1), planned against best_s now if it is not yet.
  std::shared_ptr<const tile_plan> plan_for(std::uint32_t i0, std::uint32_t i1, best_s_view best_s, std::size_t slots);
  // The tile of unit (i0, i1): units of one tile share a plan.
  std::uint64_t tile_of(std::uint32_t i0, std::uint32_t i1) const;

 private:
  struct entry {
    std::mutex mutex;
    std::condition_variable done;
    int state = 0;  // 0 not planned, 1 being planned, 2 planned (under mutex)
    std::shared_ptr<const tile_plan> plan;
  };
  std::shared_ptr<entry> entry_of(std::uint64_t tile);
  // Plans the tile if nobody has started it; false if somebody has.
  bool try_plan(std::uint64_t tile, entry& e, best_s_view best_s, std::size_t slots);

  const sweep_settings& settings_;
  const sweep_axes& axes_;
  tree_shape shape_;
  std::uint64_t tiles_b_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<entry>> entries_;
};

}  // namespace vpscan
