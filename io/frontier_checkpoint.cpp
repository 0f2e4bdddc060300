/*
 * Packs a frontier search's settings and finished slots into one byte block and unpacks it with
 * checks. Encoding fills in the length once the slots are written, then adds the checksum.
 * Decoding tests magic, version, length and checksum in that order, then reads the fields and asks
 * read_settings and slot_holds whether they fit together. A point travels as four coordinates, and
 * its record is rebuilt on reading. frontier_settings_difference compares a checkpoint's settings
 * with the ones wanted now.
 */
#include "io/frontier_checkpoint.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "frontier/frontier_limits.hpp"
#include "io/byte_codec.hpp"
#include "io/checkpoint.hpp"
#include "io/exact_number.hpp"
#include "model/mode_names.hpp"

namespace vpscan {

namespace {

constexpr char magic[8] = {'V', 'P', 'S', 'C', 'A', 'N', 'F', 'C'};
constexpr std::size_t header_size = sizeof magic + 4 + 8;

// read_settings takes these fields back in the same order and widths, so the two have to change
// together.
void write_settings(byte_writer& out, const frontier_settings& s) {
  out.u64(s.slots);
  out.f64(s.vp_low);
  out.f64(s.vp_high);
  out.u8(s.crossed ? 1 : 0);
  out.f64(s.tolerance);
  out.u64(s.max_boxes);
}

// Settings the command line could not give are refused, so that a forged file cannot ask for a
// huge result or a window the slot rule does not take.
std::optional<frontier_settings> read_settings(byte_reader& in) {
  frontier_settings s;
  const std::uint64_t slots = in.u64();
  s.vp_low = in.f64();
  s.vp_high = in.f64();
  const std::uint8_t crossed = in.u8();
  s.tolerance = in.f64();
  s.max_boxes = in.u64();
  if (in.failed() || slots < min_frontier_slots || slots > max_frontier_slots || crossed > 1) return std::nullopt;
  // The condition is stated positively and then negated, so a NaN bound, for which these
  // comparisons are false, is refused.
  if (!(s.vp_low >= 0.0 && s.vp_low < s.vp_high && s.vp_high <= 1.0 && s.vp_high - s.vp_low >= 1e-12)) {
    return std::nullopt;
  }
  if (!(s.tolerance >= min_frontier_tolerance && s.tolerance <= max_frontier_tolerance)) return std::nullopt;
  if (s.max_boxes < min_frontier_boxes || s.max_boxes > max_frontier_boxes) return std::nullopt;
  s.slots = static_cast<std::size_t>(slots);
  s.crossed = crossed == 1;
  return s;
}

// Whether `slot` is one a search of `settings` could have ended with (see the header).
bool slot_holds(const frontier_settings& settings, const frontier_slot& slot) {
  if (std::isnan(slot.lower) || slot.boxes == 0) return false;
  if (slot.status == slot_status::empty) return !slot.point && slot.lower == std::numeric_limits<double>::infinity();
  // An open slot may have no point, as long as L is below +infinity; a certified one needs a
  // point.
  if (!slot.point) return slot.status == slot_status::open && slot.lower < std::numeric_limits<double>::infinity();
  const s_vp_tp& p = *slot.point;
  // The point is placed again from its vp, so a slot number that disagrees with the coordinates is
  // refused.
  const std::optional<std::size_t> at = frontier_slot_of(p.vp, settings);
  if (!std::isfinite(p.s) || !at || *at != slot.slot || !(slot.lower <= p.s)) return false;
  // Only a certified slot has to have a small gap: with a tolerance of 0.01 and s = 0.5, L = 0.495
  // passes, while L = 0.4 needs status open.
  return slot.status == slot_status::open || p.s - slot.lower <= settings.tolerance;
}

// False for NaN, since both comparisons fail.
bool in_unit(double x) { return x >= 0.0 && x <= 1.0; }

}  // namespace

std::vector<unsigned char> encode_frontier_checkpoint(const frontier_settings& settings,
                                                      const std::vector<frontier_slot>& finished) {
  byte_writer out;
  out.raw(magic, sizeof magic);
  out.u32(frontier_checkpoint_version);
  out.u64(0);  // total length, filled in below
  write_settings(out, settings);
  out.u64(finished.size());
  for (const frontier_slot& slot : finished) {
    out.u64(slot.slot);
    // The enumerator's value goes into the file as it is, and the decoder expects 0, 1 and 2 for
    // certified, open and empty, so reordering the enum would change the format.
    out.u8(static_cast<std::uint8_t>(slot.status));
    out.f64(slot.lower);
    out.u64(slot.boxes);
    out.u8(slot.point ? 1 : 0);
    if (slot.point) {
      for (const double x : {slot.point->a[0], slot.point->b[0], slot.point->beta[0], slot.point->beta[1]}) out.f64(x);
    }
  }
  std::vector<unsigned char>& bytes = out.bytes();
  // The added 8 is the checksum still to come. The length goes in before hashing, so the sum
  // covers it too. A total of 300 (0x12C) puts 0x2C at offset 12 and 0x01 at offset 13.
  const std::uint64_t total = bytes.size() + 8;
  for (std::size_t i = 0; i < 8; ++i) bytes[sizeof magic + 4 + i] = static_cast<unsigned char>(total >> (8 * i));
  out.u64(fnv1a_64(bytes.data(), bytes.size()));
  // bytes refers to the writer's own buffer; without the move the return would copy it.
  return std::move(bytes);
}

checked<frontier_checkpoint> decode_frontier_checkpoint(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    return failure{"not a vpexplore frontier checkpoint"};
  }
  byte_reader head(bytes.data() + sizeof magic, bytes.size() - sizeof magic);
  const std::uint32_t version = head.u32();
  if (head.failed()) return failure{"truncated"};
  // Judged before length and checksum, so a file of another version is named as such and not
  // called damaged.
  if (version != frontier_checkpoint_version) {
    return failure{"frontier checkpoint version " + std::to_string(version) + ", this program reads version " +
                   std::to_string(frontier_checkpoint_version)};
  }
  const std::uint64_t total = head.u64();
  if (head.failed() || bytes.size() < total) return failure{"truncated"};
  // The minimum is 20 + 8 = 28 bytes, which keeps body - header_size below from wrapping under
  // zero.
  if (bytes.size() > total || total < header_size + 8) return failure{"damaged (wrong length)"};
  const std::size_t body = bytes.size() - 8;
  byte_reader sum(bytes.data() + body, 8);
  if (sum.u64() != fnv1a_64(bytes.data(), body)) return failure{"damaged (checksum mismatch)"};

  // The checksum matched: what follows only guards against a file made to pass it.
  const failure bad{"damaged (inconsistent contents)"};
  byte_reader in(bytes.data() + header_size, body - header_size);
  const std::optional<frontier_settings> settings = read_settings(in);
  if (!settings) return bad;
  const std::uint64_t count = in.u64();
  // Each slot takes at least 26 bytes, so a forged count cannot ask for more than the file holds.
  if (in.failed() || count > settings->slots || count > in.left() / 26) return bad;
  frontier_checkpoint checkpoint{*settings, {}};
  checkpoint.finished.reserve(static_cast<std::size_t>(count));
  for (std::uint64_t n = 0; n < count; ++n) {
    frontier_slot slot;
    const std::uint64_t k = in.u64();
    const std::uint8_t status = in.u8();
    slot.lower = in.f64();
    slot.boxes = in.u64();
    const std::uint8_t has_point = in.u8();
    if (in.failed() || k >= settings->slots || status > 2 || has_point > 1) return bad;
    // Strictly increasing numbers also rule out a slot given twice.
    if (!checkpoint.finished.empty() && k <= checkpoint.finished.back().slot) return bad;
    slot.slot = static_cast<std::size_t>(k);
    slot.vp_range = slot_vp_range(slot.slot, *settings);
    slot.status = status == 0 ? slot_status::certified : status == 1 ? slot_status::open : slot_status::empty;
    if (has_point == 1) {
      double x[4];
      for (double& v : x) v = in.f64();
      if (in.failed() || !in_unit(x[0]) || !in_unit(x[1]) || !in_unit(x[2]) || !in_unit(x[3])) return bad;
      // s and vp are not in the file. They are worked out again from the four coordinates, and
      // slot_holds then tests L and the slot number against them.
      slot.point = frontier_record(x[0], x[1], x[2], x[3], settings->crossed);
    }
    if (!slot_holds(*settings, slot)) return bad;
    checkpoint.finished.push_back(std::move(slot));
  }
  if (in.left() != 0) return bad;
  return checkpoint;
}

// Doubles are compared exactly, which works because the file holds their bits. The time limit is
// neither stored nor compared, so a resumed search may have another one.
std::string frontier_settings_difference(const frontier_settings& file, const frontier_settings& wanted) {
  const auto against = [](const std::string& option, const std::string& in_wanted, const std::string& in_file) {
    return option + " " + in_wanted + " against " + in_file + " in the checkpoint";
  };
  if (file.slots != wanted.slots) return against("--slots", std::to_string(wanted.slots), std::to_string(file.slots));
  if (file.vp_low != wanted.vp_low || file.vp_high != wanted.vp_high) {
    return against("--vp-range", exact_number(wanted.vp_low) + ":" + exact_number(wanted.vp_high),
                   exact_number(file.vp_low) + ":" + exact_number(file.vp_high));
  }
  if (file.crossed != wanted.crossed) {
    return against("--pairing", pairing_name(wanted.crossed), pairing_name(file.crossed));
  }
  if (file.tolerance != wanted.tolerance) {
    return against("--tolerance", exact_number(wanted.tolerance), exact_number(file.tolerance));
  }
  if (file.max_boxes != wanted.max_boxes) {
    return against("--max-boxes", std::to_string(wanted.max_boxes), std::to_string(file.max_boxes));
  }
  return {};
}

}  // namespace vpscan
