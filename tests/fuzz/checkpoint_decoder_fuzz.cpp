// The checkpoint decoder on any bytes, as given and as a forger would make them (the length field and
// the checksum recomputed, so that the contents themselves are tried). Property: it accepts only
// what the encoder could have written: every winner is the record the model gives its grid point
// (that s, bit for bit, in that slot), and the state, rebuilt unit by unit and winner by winner as
// a scan builds its state, encodes to exactly the bytes it read.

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
  vpscan::sweep_state fresh(state.settings);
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

void decodes_only_what_encodes(const std::vector<unsigned char>& bytes) {
  const vpscan::checked<vpscan::sweep_state> state = vpscan::decode_checkpoint(bytes);
  if (!state.ok()) {
    vpscan::fuzz::require(!state.error().empty(), "a refusal has a reason");
    return;
  }
  vpscan::fuzz::require(vpscan::encode_checkpoint(rebuilt(*state)) == bytes, "a decoded checkpoint encodes to its own bytes");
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
