// The checkpoint decoder on any bytes, as given and as a forger would make them (the length field and
// the checksum recomputed, so that the contents themselves are tried). Property: it accepts only
// what the encoder could have written: every winner is the record the model gives its grid point
// (that s, bit for bit, in that slot), and the state, rebuilt unit by unit and winner by winner as
// a scan builds its state, encodes to exactly the bytes it read (a file of the bitmap layout, to
// the bytes that layout's encoder wrote for it).

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/checkpoint.hpp"
#include "model/s_vp_tp.hpp"
#include "model/slot_rule.hpp"
#include "sweep/grid.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

// Offsets of the layout in io/checkpoint.hpp: magic (8), version (4), then the total length.
constexpr std::size_t length_at = 12, checksum_size = 8, smallest = length_at + 8 + checksum_size;

void put_u64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// Whether the winner of slot k is what a scan could have stored there: its grid point's record.
bool is_a_scans_winner(const vpscan::sweep_settings& settings, std::size_t k, double s, const vpscan::grid_point& p) {
  using namespace vpscan;
  const auto& axes = settings.axes;
  const s_vp_tp record(axis_value(axes[axis_a_0], p.i[0]), axis_value(axes[axis_b_0], p.i[1]),
                       axis_value(axes[axis_beta_0], p.i[2]), axis_value(axes[axis_beta_1], p.i[3]),
                       axis_value(axes[axis_gamma_0], p.i[4]), settings.crossed, settings.moment);
  const std::optional<std::size_t> slot = slot_index(record.vp, slot_window_of(settings));
  return slot == k && std::bit_cast<std::uint64_t>(record.s) == std::bit_cast<std::uint64_t>(s);
}

// The state a scan would hold with the same finished units, count and winners.
vpscan::sweep_state rebuilt(const vpscan::sweep_state& state) {
  vpscan::sweep_state fresh(state.settings, state.part);
  for (std::uint64_t u = 0; u < state.finished.size(); ++u) {
    if (state.finished.contains(u)) fresh.finished.insert(u);
  }
  fresh.out_of_range = state.out_of_range;
  for (std::size_t k = 0; k < state.winners.size(); ++k) {
    if (!state.winners.occupied(k)) continue;
    vpscan::fuzz::require(is_a_scans_winner(state.settings, k, state.winners.best_s(k), state.winners.where(k)),
                          "every winner is its grid point's record, in its slot");
    fresh.winners.offer(k, state.winners.best_s(k), state.winners.where(k));
  }
  return fresh;
}

// `compact`, the compact layout of `state`, in the bitmap layout of `version` (io/checkpoint.hpp):
// the same settings and winners, the part after the settings in version 2 only, and the finished
// units as bitmap words in place of the count and runs.
std::vector<unsigned char> bitmap_layout(const std::vector<unsigned char>& compact, const vpscan::sweep_state& state,
                                         std::uint32_t version) {
  constexpr std::size_t settings_at = length_at + 8, part_at = settings_at + 126, units_at = part_at + 8,
                        runs_at = units_at + 16, runs_from = runs_at + 8;
  std::uint64_t runs = 0;
  for (std::size_t i = 0; i < 8; ++i) runs |= std::uint64_t{compact[runs_at + i]} << (8 * i);
  std::vector<unsigned char> bytes(compact.begin(), compact.begin() + static_cast<long>(part_at));
  bytes[8] = static_cast<unsigned char>(version);
  if (version == vpscan::part_bitmap_checkpoint_version) bytes.insert(bytes.end(), compact.begin() + part_at, compact.begin() + units_at);
  bytes.insert(bytes.end(), compact.begin() + units_at, compact.begin() + units_at + 8);
  const std::uint64_t units = state.finished.size();
  for (std::uint64_t w = 0; w < (units + 63) / 64; ++w) {
    std::uint64_t word = 0;
    for (std::uint64_t b = 0; b < 64 && w * 64 + b < units; ++b) {
      if (state.finished.contains(w * 64 + b)) word |= std::uint64_t{1} << b;
    }
    for (std::size_t i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(word >> (8 * i)));
  }
  bytes.insert(bytes.end(), compact.begin() + static_cast<long>(runs_from + 16 * runs), compact.end() - checksum_size);
  bytes.resize(bytes.size() + checksum_size);
  put_u64(bytes, length_at, bytes.size());
  put_u64(bytes, bytes.size() - checksum_size, vpscan::fnv1a_64(bytes.data(), bytes.size() - checksum_size));
  return bytes;
}

void decodes_only_what_encodes(const std::vector<unsigned char>& bytes) {
  const vpscan::checked<vpscan::sweep_state> state = vpscan::decode_checkpoint(bytes);
  if (!state.ok()) {
    vpscan::fuzz::require(!state.error().empty(), "a refusal has a reason");
    return;
  }
  std::vector<unsigned char> encoded = vpscan::encode_checkpoint(rebuilt(*state));
  if (bytes[8] != vpscan::checkpoint_version) encoded = bitmap_layout(encoded, *state, bytes[8]);
  vpscan::fuzz::require(encoded == bytes, "a decoded checkpoint encodes to its own bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> bytes(data, data + size);
  decodes_only_what_encodes(bytes);
  if (size < smallest) return 0;
  put_u64(bytes, length_at, size);
  put_u64(bytes, size - checksum_size, vpscan::fnv1a_64(bytes.data(), size - checksum_size));
  decodes_only_what_encodes(bytes);
  return 0;
}
