#pragma once

// The certified frontier: per vp slot, a point of the model's box [0, 1]^5 with vp in the slot and
// s = U, and a proven lower bound L of s over every point of the box with vp in the slot.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "frontier/frontier_bounds.hpp"
#include "frontier/interval.hpp"
#include "model/s_vp_tp.hpp"

namespace vpscan {

// Counters the search adds to while it runs, for a progress display to read; it never reads them.
struct frontier_progress {
  std::atomic<std::uint64_t> slots_done{0};  // slots whose search has ended
  std::atomic<std::uint64_t> boxes{0};  // boxes evaluated in all slots: added every progress_boxes and at a slot's end
  static constexpr std::uint64_t progress_boxes = 4096;
};

struct frontier_slot;

struct frontier_settings {
  std::size_t slots = 1000;  // M, at least 1
  double vp_low = 0.0;       // the slot window [vp_low, vp_high], vp_low < vp_high
  double vp_high = 1.0;
  bool crossed = false;
  double tolerance = 1e-9;                // a slot is done when U - L <= tolerance
  unsigned threads = 1;                   // at least 1
  std::uint64_t max_boxes = 4000000;      // per slot: the budget of boxes evaluated
  double time_limit = 0.0;                // seconds for the whole search; 0: none
  frontier_progress* progress = nullptr;  // counted into while searching; none: not counted
  // Whether a box is screened first with its parent's gradient enclosures and its own centre (it gets
  // gradients of its own only when it reaches the top of the heap) and a kept box is cut by the
  // contractors before it is split; false: the plain branch and bound, every box bounded in full and
  // split as it is: as sound, slower, for benchmarks.
  bool screen_and_cut = true;
  // Seconds since the search began, read against time_limit; empty: the steady clock. Called from
  // every search thread at once, so it must be safe to call concurrently.
  std::function<double()> elapsed_seconds;
  // The slots searched: slot_offset, slot_offset + slot_stride, ... below M (a share of the slots for
  // one of several processes; each slot's search is the same whoever runs it). A slot not searched
  // is left as frontier_slot{} and counts no boxes. The defaults: every slot. The threads take them
  // from the last down: the slots just below vp = 1/12 cost the most (one of 1000 may take about a
  // fiftieth of the whole search), and started first they keep the other threads busy to the end.
  std::size_t slot_offset = 0;
  std::size_t slot_stride = 1;  // at least 1
  // When set, the slots searched instead: each call hands out one more slot (below M), none when there
  // are no more; called from every search thread at once, so it must be safe to call concurrently,
  // and it may wait for a slot.
  std::function<std::optional<std::size_t>()> next_slot;
  // When set, called with each slot's result as its search ends, from the thread that searched it
  // (concurrently with the others).
  std::function<void(const frontier_slot&)> slot_done;
  // Whether each slot keeps the boxes its search set aside (frontier_slot::cover).
  bool record_cover = false;
  // When set and true, the search ends early: no slot begins, and a slot in progress stops where it
  // is without a result (it is left as frontier_slot{}, counts no boxes and gets no slot_done call);
  // the slots ended before keep theirs. A slot's search is the same from its start whenever it runs,
  // so a slot stopped so and searched again later gives the result it would have given.
  const std::atomic<bool>* stop = nullptr;
};

enum class slot_status { certified, open, empty };

// A status as listings and pictures spell it: "certified", "open" or "empty".
constexpr const char* slot_status_name(slot_status status) {
  switch (status) {
    case slot_status::certified:
      return "certified";
    case slot_status::empty:
      return "empty";
    case slot_status::open:
      break;
  }
  return "open";
}

// A box the search set aside for a slot (discarded, cut away, or still open when it stopped), and the
// multiplier lambda its bound was taken with: the slot's boxes together cover the whole box4 domain,
// and on each either no point has vp in the (widened) slot, or s is at least the slot's L.
struct cover_box {
  box4 box;
  double lambda = 0.0;
};

struct frontier_slot {
  std::size_t slot = 0;
  interval vp_range;  // the slot's vp interval I_k, its ends rounded outward (see slot_vp_range)
  slot_status status = slot_status::open;
  double lower = 0.0;            // L_k; +infinity for an empty slot
  std::optional<s_vp_tp> point;  // x_k, evaluated with the accurate moment; s is U_k
  std::uint64_t boxes = 0;       // boxes evaluated for this slot
  std::vector<cover_box> cover;  // with frontier_settings::record_cover, the boxes set aside; else empty
  bool timed_out = false;        // the time limit stopped its search before it was done
  double upper() const;          // U_k, or +infinity without a point
  double gap() const;            // U_k - L_k (0 for an empty slot, +infinity without a point)
};

struct frontier_result {
  std::vector<frontier_slot> slots;
  std::uint64_t boxes = 0;  // in all slots
  bool timed_out = false;   // the time limit stopped at least one slot before it was done
  bool stopped = false;     // frontier_settings::stop was seen set: slots may be left without their result
};

// Slot of a vp value under the window's rule, the scan's own (model/slot_rule.hpp slot_index):
// trunc((vp - vp_low) * ((M - 1) / (vp_high - vp_low)) + 0.5), empty outside [0, M).
std::optional<std::size_t> frontier_slot_of(double vp, const frontier_settings& settings);

// The real vp interval of slot k, I_k = [low + (k - 1/2) w, low + (k + 1/2) w) with
// w = (vp_high - vp_low) / (M - 1); the truncation sends positions in (-1, 0) to slot 0 as a scan does,
// so slot 0 starts at low - 3/2 w. With one slot every vp is in it. The ends are rounded outward.
interval slot_vp_range(std::size_t k, const frontier_settings& settings);

// The search over every slot (see frontier_search.cpp for the method and what it proves).
frontier_result search_frontier(const frontier_settings& settings);

// The record at (a_0, b_0, beta_0, beta_1) with the best gamma_0 in closed form, accurate moment.
s_vp_tp frontier_record(double a_0, double b_0, double beta_0, double beta_1, bool crossed);

}  // namespace vpscan
