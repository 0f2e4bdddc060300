#pragma once

// The checkpoint format: a sweep_state as bytes, and back with every check a damaged file needs.
//
// Layout, all integers little-endian, doubles as their IEEE bits:
//   "VPSCANCP" | version u32 | total length u64 | settings | part index u32 | part count u32 (1: the
//   whole scan) | unit count u64 | finished units u64 | runs u64 | per run of finished units (the
//   canonical runs of unit_set.hpp): first unit u64, last unit + 1 u64 | out-of-range u64 |
//   occupied slots u64 | per occupied slot: slot u64, s, 5 x u32 grid indices | FNV-1a-64 of every
//   byte before it, u64.
// So a checkpoint's size follows its runs and winners, not the grid. Files of the earlier layouts
// are read too: a whole scan's (version 1) and a part's (version 2, the part index u32 and count u32
// after the settings) held the finished units as a bitmap (u64 words, unit u at bit u % 64 of word
// u / 64) in place of the count and runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/checked.hpp"
#include "sweep/sweep_state.hpp"

namespace vpscan {

inline constexpr std::uint32_t checkpoint_version = 3;
// The earlier layouts, read but no longer written: a whole scan's and a part's bitmap.
inline constexpr std::uint32_t bitmap_checkpoint_version = 1;
inline constexpr std::uint32_t part_bitmap_checkpoint_version = 2;

// The bytes of a checkpoint of `state`.
std::vector<unsigned char> encode_checkpoint(const sweep_state& state);
// The same of a state given in its parts; `winners` may be a table shared by threads that still
// offer into it (each chunk is written under its lock, winner_table::for_each_winner).
std::vector<unsigned char> encode_checkpoint(const sweep_settings& settings, const scan_part& part,
                                             const unit_set& finished, std::uint64_t out_of_range,
                                             const winner_table& winners);

// The state a checkpoint holds, or a one-line reason it cannot be used ("not a checkpoint",
// "truncated", "damaged (checksum mismatch)", "checkpoint version 7, this program reads versions 1 to 3", ...).
// A file whose checksum matches is still refused ("damaged (inconsistent contents)") unless its
// settings pass check_settings, the part is one of at most max_parts, the finished units are
// canonical runs of the part's units within the grid whose units add up to the count written (of
// a bitmap: no bit past the grid, none of another part's unit), every winner is its grid point's
// record (finite s, indices inside the axes, the slot and the s of that point evaluated by the
// model) and the out-of-range count is at most the points of the finished units.
checked<sweep_state> decode_checkpoint(const std::vector<unsigned char>& bytes);
// The same, with each winner handed to `take` (slot, s, point) as it is read and checked, instead
// of kept in the state, whose table then has no slots: a caller that merges the winners holds no
// second table. A file found damaged after some winners has handed those over (real points of its
// grid).
checked<sweep_state> decode_checkpoint(const std::vector<unsigned char>& bytes,
                                       const std::function<void(std::size_t, double, const grid_point&)>& take);

// FNV-1a, 64 bits, of `size` bytes.
std::uint64_t fnv1a_64(const unsigned char* data, std::size_t size);

// The first setting in which two scans differ, and its value in each (as text: axes as LO:HI:N and the
// vp window as LO:HI with numbers in %.17g, the pairing and moment by name).
struct settings_mismatch {
  // What differs: the count of uniform axes (both grids uniform), one axis, the slot count, the vp
  // window, the pairing or the moment.
  enum class part { none, points, axis, slots, vp_window, pairing, moment };
  part what = part::none;  // none: the same scan
  std::size_t axis = 0;    // the axis, for part::axis
  std::string in_file, in_wanted;

  bool empty() const { return what == part::none; }
};

// How the scan `file` (a checkpoint's) differs from `wanted`, checked in the order of the fields of
// sweep_settings; empty when they are the same scan.
settings_mismatch settings_difference(const sweep_settings& file, const sweep_settings& wanted);

}  // namespace vpscan
