#pragma once

// The slot rule: which vp slot of a table over a vp window a point belongs to.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vpscan {

#include "model/slot_position-inl.h"

// The slot rule: a point goes to the slot (vp - lo) * scale + 0.5, truncated toward zero, with
// scale = (slots - 1) / (hi - lo), if that lies in [0, slots). For the window [0, 1] this is
// vp * (slots - 1) + 0.5 bit for bit: vp - 0 is vp and (slots - 1) / 1 is slots - 1, exactly.
struct slot_window {
  double lo;
  double scale;
  std::size_t slots;
};

inline slot_window slot_window_of(std::size_t slots, double vp_lo, double vp_hi) {
  return {vp_lo, static_cast<double>(slots - 1) / (vp_hi - vp_lo), slots};
}

// Slot of a scaled position, truncated toward zero; empty when the truncation falls outside
// [0, slots) or the position is NaN.
inline std::optional<std::size_t> slot_of_position(double position, std::size_t slots) {
  if (!(position > -1.0 && position < static_cast<double>(slots))) return std::nullopt;
  return static_cast<std::size_t>(static_cast<std::int32_t>(position));
}

// Slot of vp by the window's slot rule; empty when it falls outside the table.
inline std::optional<std::size_t> slot_index(double vp, const slot_window& window) {
  return slot_of_position(slot_position(vp, window.lo, window.scale, 0.5), window.slots);
}

// Slot of vp in a table of `slots` entries over the window [0, 1]; empty when it falls outside the table.
inline std::optional<std::size_t> slot_index(double vp, std::size_t slots) {
  return slot_index(vp, slot_window_of(slots, 0.0, 1.0));
}

}  // namespace vpscan
