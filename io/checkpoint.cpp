#include "io/checkpoint.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "io/byte_codec.hpp"
#include "model/mode_names.hpp"
#include "model/s_vp_tp.hpp"
#include "model/slot_rule.hpp"
#include "sweep/grid_check.hpp"
#include "sweep/unit_kernel.hpp"

namespace vpscan {

namespace {

constexpr char magic[8] = {'V', 'P', 'S', 'C', 'A', 'N', 'C', 'P'};
constexpr std::size_t header_size = sizeof magic + 4 + 8;
constexpr std::size_t winner_bytes = 8 + 8 + 5 * 4;  // slot, s, grid indices

// The scan's settings, field by field; read_settings mirrors it.
void write_settings(byte_writer& out, const sweep_settings& s) {
  for (const axis_range& axis : s.axes) {
    out.f64(axis.lo);
    out.f64(axis.hi);
    out.u32(axis.count);
  }
  out.u64(s.slots);
  out.f64(s.vp_lo);
  out.f64(s.vp_hi);
  out.u8(s.crossed ? 1 : 0);
  out.u8(s.moment == moment_mode::accurate ? 1 : 0);
}

std::optional<sweep_settings> read_settings(byte_reader& in) {
  sweep_settings s;
  for (axis_range& axis : s.axes) {
    axis.lo = in.f64();
    axis.hi = in.f64();
    axis.count = in.u32();
  }
  s.slots = static_cast<std::size_t>(in.u64());
  s.vp_lo = in.f64();
  s.vp_hi = in.f64();
  const std::uint8_t crossed = in.u8(), moment = in.u8();
  // Settings no front would accept are refused, so that a forged file cannot ask for a huge table.
  if (in.failed() || !check_settings(s).empty() || crossed > 1 || moment > 1) return std::nullopt;
  s.crossed = crossed == 1;
  s.moment = moment == 1 ? moment_mode::accurate : moment_mode::strict;
  return s;
}

// A stored winner is a real grid point of its slot: its s finite, and its record, evaluated by the
// model for the scan's pairing and moment, giving that slot by the window's rule and that s, bit for
// bit (the sweep stores the record's own bits). So a file cannot slip a point into a slot it does
// not reach, nor an s no point has, into a resumed scan's pruning or its listing.
bool winner_holds(const sweep_settings& settings, std::uint64_t slot, double s, const grid_point& p) {
  if (!std::isfinite(s)) return false;
  const auto& axes = settings.axes;
  const s_vp_tp record(axis_value(axes[axis_a_0], p.i[0]), axis_value(axes[axis_b_0], p.i[1]),
                       axis_value(axes[axis_beta_0], p.i[2]), axis_value(axes[axis_beta_1], p.i[3]),
                       axis_value(axes[axis_gamma_0], p.i[4]), settings.crossed, settings.moment);
  const std::optional<std::size_t> at = slot_index(record.vp, slot_window_of(settings));
  return at && *at == slot && std::bit_cast<std::uint64_t>(record.s) == std::bit_cast<std::uint64_t>(s);
}

// The finished units as counted canonical runs, or nothing when they are not what the encoder writes.
std::optional<unit_set> read_runs(byte_reader& in, std::uint64_t units, scan_part part) {
  const std::uint64_t count = in.u64(), runs = in.u64();
  if (in.failed() || runs > in.left() / 16) return std::nullopt;
  std::vector<unit_set::run> read(static_cast<std::size_t>(runs));
  for (unit_set::run& run : read) {
    run.lo = in.u64();
    run.hi = in.u64();
  }
  std::optional<unit_set> set = unit_set::of_runs(units, part, std::move(read));
  if (!set || set->count() != count) return std::nullopt;
  return set;
}

// The finished units of a bitmap, or nothing when a bit lies past the grid or on another part's unit.
std::optional<unit_set> read_bitmap(byte_reader& in, std::uint64_t units, scan_part part) {
  if ((units + 63) / 64 > in.left() / 8) return std::nullopt;
  unit_set set(units, part);
  for (std::uint64_t w = 0; w < (units + 63) / 64; ++w) {
    for (std::uint64_t word = in.u64(); word != 0; word &= word - 1) {
      const std::uint64_t u = w * 64 + static_cast<std::uint64_t>(std::countr_zero(word));
      if (!set.insert(u)) return std::nullopt;  // past the grid, or not the part's
    }
  }
  return set;
}

}  // namespace

std::uint64_t fnv1a_64(const unsigned char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= data[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

std::vector<unsigned char> encode_checkpoint(const sweep_state& state) {
  return encode_checkpoint(state.settings, state.part, state.finished, state.out_of_range, state.winners);
}

std::vector<unsigned char> encode_checkpoint(const sweep_settings& settings, const scan_part& part,
                                             const unit_set& finished, std::uint64_t out_of_range,
                                             const winner_table& winners) {
  byte_writer out;
  out.raw(magic, sizeof magic);
  out.u32(checkpoint_version);
  out.u64(0);  // total length, filled in below
  write_settings(out, settings);
  out.u32(part.index);
  out.u32(part.count);
  out.u64(finished.size());
  out.u64(finished.count());
  out.u64(finished.runs().size());
  for (const unit_set::run& run : finished.runs()) {
    out.u64(run.lo);
    out.u64(run.hi);
  }
  out.u64(out_of_range);
  // The count of winners goes before them, written once they are. Room for them and the checksum
  // is taken at once, so that the bytes are never copied into a larger block as they grow (a table
  // still offered into may add a few).
  const std::size_t count_at = out.bytes().size();
  out.bytes().reserve(count_at + 8 + winners.count() * winner_bytes + 8);
  out.u64(0);
  std::uint64_t occupied = 0;
  winners.for_each_winner([&](std::size_t k, double s, const grid_point& p) {
    out.u64(k);
    out.f64(s);
    for (const std::uint32_t i : p.i) out.u32(i);
    ++occupied;
  });
  std::vector<unsigned char>& bytes = out.bytes();
  for (int i = 0; i < 8; ++i) bytes[count_at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(occupied >> (8 * i));
  const std::uint64_t total = bytes.size() + 8;
  for (int i = 0; i < 8; ++i) bytes[sizeof magic + 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(total >> (8 * i));
  out.u64(fnv1a_64(bytes.data(), bytes.size()));
  return std::move(bytes);
}

checked<sweep_state> decode_checkpoint(const std::vector<unsigned char>& bytes) { return decode_checkpoint(bytes, {}); }

checked<sweep_state> decode_checkpoint(const std::vector<unsigned char>& bytes,
                                       const std::function<void(std::size_t, double, const grid_point&)>& take) {
  if (bytes.size() < sizeof magic || std::memcmp(bytes.data(), magic, sizeof magic) != 0) {
    return failure{"not a vpexplore checkpoint"};
  }
  byte_reader head(bytes.data() + sizeof magic, bytes.size() - sizeof magic);
  const std::uint32_t version = head.u32();
  if (head.failed()) return failure{"truncated"};
  if (version != checkpoint_version && version != bitmap_checkpoint_version && version != part_bitmap_checkpoint_version) {
    return failure{"checkpoint version " + std::to_string(version) + ", this program reads versions " +
                   std::to_string(bitmap_checkpoint_version) + " to " + std::to_string(checkpoint_version)};
  }
  const std::uint64_t total = head.u64();
  if (head.failed() || bytes.size() < total) return failure{"truncated"};
  if (bytes.size() > total || total < header_size + 8) return failure{"damaged (wrong length)"};
  const std::size_t body = bytes.size() - 8;
  byte_reader sum(bytes.data() + body, 8);
  if (sum.u64() != fnv1a_64(bytes.data(), body)) return failure{"damaged (checksum mismatch)"};

  // The checksum matched: what follows only guards against a file made to pass it.
  const failure bad{"damaged (inconsistent contents)"};
  byte_reader in(bytes.data() + header_size, body - header_size);
  const std::optional<sweep_settings> settings = read_settings(in);
  if (!settings) return bad;
  scan_part part;
  if (version != bitmap_checkpoint_version) {
    part.index = in.u32();
    part.count = in.u32();
    // A part's file of the bitmap layout has at least 2 parts; the whole scan is 1 part of 1.
    const std::uint32_t fewest = version == part_bitmap_checkpoint_version ? 2 : 1;
    if (in.failed() || part.count < fewest || part.count > max_parts || part.index >= part.count) return bad;
  }
  const std::uint64_t units = in.u64();
  if (in.failed() || units != unit_kernel::unit_count(*settings)) return bad;
  std::optional<unit_set> finished =
      version == checkpoint_version ? read_runs(in, units, part) : read_bitmap(in, units, part);
  if (!finished) return bad;
  sweep_state state(*settings, part, std::move(*finished), winner_table(take ? 0 : settings->slots), 0);
  state.out_of_range = in.u64();
  // Every counted point lies in a finished unit; the product is at most the grid's size (below 2^64).
  const axis_range* axes = settings->axes.data();
  const std::uint64_t unit_points =
      std::uint64_t{axes[axis_beta_0].count} * axes[axis_beta_1].count * axes[axis_gamma_0].count;
  if (state.out_of_range > state.finished.count() * unit_points) return bad;
  const std::uint64_t occupied = in.u64();
  if (in.failed() || occupied > settings->slots) return bad;
  std::uint64_t previous = 0;
  for (std::uint64_t n = 0; n < occupied; ++n) {
    const std::uint64_t slot = in.u64();
    const double s = in.f64();
    grid_point p{};
    for (std::uint32_t& i : p.i) i = in.u32();
    if (in.failed() || slot >= settings->slots || (n > 0 && slot <= previous)) return bad;
    for (std::size_t axis = 0; axis < axis_count; ++axis) {
      if (p.i[axis] >= settings->axes[axis].count) return bad;
    }
    if (!winner_holds(*settings, slot, s, p)) return bad;
    if (take) {
      take(slot, s, p);
    } else {
      state.winners.offer(slot, s, p);
    }
    previous = slot;
  }
  if (in.left() != 0) return bad;
  return state;
}

settings_mismatch settings_difference(const sweep_settings& file, const sweep_settings& wanted) {
  const auto differ = [](settings_mismatch::part part, std::string in_file, std::string in_wanted, std::size_t axis = 0) {
    return settings_mismatch{part, axis, std::move(in_file), std::move(in_wanted)};
  };
  const auto number = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return std::string(text);
  };
  const auto range = [&](const axis_range& axis) {
    return number(axis.lo) + ":" + number(axis.hi) + ":" + std::to_string(axis.count);
  };
  using part = settings_mismatch::part;
  if (uniform_axes(file) && uniform_axes(wanted) && file.axes[0].count != wanted.axes[0].count) {
    return differ(part::points, std::to_string(file.axes[0].count), std::to_string(wanted.axes[0].count));
  }
  for (std::size_t axis = 0; axis < axis_count; ++axis) {
    const axis_range &f = file.axes[axis], &w = wanted.axes[axis];
    if (f.lo != w.lo || f.hi != w.hi || f.count != w.count) return differ(part::axis, range(f), range(w), axis);
  }
  if (file.slots != wanted.slots) return differ(part::slots, std::to_string(file.slots), std::to_string(wanted.slots));
  if (file.vp_lo != wanted.vp_lo || file.vp_hi != wanted.vp_hi) {
    return differ(part::vp_window, number(file.vp_lo) + ":" + number(file.vp_hi),
                  number(wanted.vp_lo) + ":" + number(wanted.vp_hi));
  }
  if (file.crossed != wanted.crossed) {
    return differ(part::pairing, pairing_name(file.crossed), pairing_name(wanted.crossed));
  }
  if (file.moment != wanted.moment) return differ(part::moment, moment_name(file.moment), moment_name(wanted.moment));
  return {};
}

}  // namespace vpscan
