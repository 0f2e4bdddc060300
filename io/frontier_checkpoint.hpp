#pragma once

// The frontier checkpoint format: the settings of a certified frontier search and the results of
// the slots it has finished, as bytes, and back with every check a damaged file needs. A slot in
// progress is not kept: its search is the same from its start whenever it runs, so a resumed search
// runs it again and gets the same result.
//
// Layout, all integers little-endian, doubles as their IEEE bits:
//   "VPSCANFC" | version u32 | total length u64 | slots u64, vp_low, vp_high, pairing u8 (1:
//   crossed), tolerance, max boxes u64 | finished slots u64 | per finished slot, in increasing
//   order: slot u64, status u8 (0 certified, 1 open, 2 empty), L, boxes u64, has point u8, and
//   with a point a_0, b_0, beta_0, beta_1 | FNV-1a-64 of every byte before it, u64.

#include <cstdint>
#include <string>
#include <vector>

#include "frontier/frontier_search.hpp"
#include "io/checked.hpp"

namespace vpscan {

inline constexpr std::uint32_t frontier_checkpoint_version = 1;

// What a frontier checkpoint holds: the search's settings (slots, window, pairing, tolerance and
// max_boxes; the others as frontier_settings{} has them) and its finished slots, in slot order,
// each as the search gave it without its cover.
struct frontier_checkpoint {
  frontier_settings settings;
  std::vector<frontier_slot> finished;
};

// The bytes of a checkpoint of `settings`' search with the slots `finished` (in increasing slot
// order; their covers are not kept).
std::vector<unsigned char> encode_frontier_checkpoint(const frontier_settings& settings,
                                                      const std::vector<frontier_slot>& finished);

// The checkpoint's contents, or a one-line reason it cannot be used ("not a vpexplore frontier
// checkpoint", "truncated", "damaged (checksum mismatch)", "frontier checkpoint version 7, this
// program reads version 1", ...). A file whose checksum matches is still refused ("damaged
// (inconsistent contents)") unless its settings are within the command's limits and each slot is
// one a search could have ended with: slots increasing and below M, L not NaN; an empty slot with no
// point and L = +infinity; otherwise a point whose record (frontier_record, rebuilt from its four
// coordinates in [0, 1]) has a finite s in that slot with L <= s, and a certified slot within the
// tolerance.
checked<frontier_checkpoint> decode_frontier_checkpoint(const std::vector<unsigned char>& bytes);

// The first setting (slots, window, pairing, tolerance, max_boxes) in which the search `file` (a
// checkpoint's) differs from `wanted`, as the option that sets it would: "--slots 100 against 50 in
// the checkpoint"; empty when they are the same search.
std::string frontier_settings_difference(const frontier_settings& file, const frontier_settings& wanted);

}  // namespace vpscan
