// The frontier checkpoint decoder on any bytes, as given and as a forger would make them (the length
// field and the checksum recomputed, so that the contents themselves are tried). Property: it
// accepts only what the encoder could have written: every slot with a point has it in that slot,
// with L at most its s, and the contents encode to exactly the bytes it read.

#include <cstdint>
#include <optional>
#include <vector>

#include "io/checkpoint.hpp"
#include "io/frontier_checkpoint.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

// Offsets of the layout in io/frontier_checkpoint.hpp: magic (8), version (4), then the total length.
constexpr std::size_t length_at = 12, checksum_size = 8, smallest = length_at + 8 + checksum_size;

void put_u64(std::vector<unsigned char>& bytes, std::size_t at, std::uint64_t v) {
  for (std::size_t i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void decodes_only_what_encodes(const std::vector<unsigned char>& bytes) {
  using namespace vpscan;
  const checked<frontier_checkpoint> held = decode_frontier_checkpoint(bytes);
  if (!held.ok()) {
    fuzz::require(!held.error().empty(), "a refusal has a reason");
    return;
  }
  for (const frontier_slot& slot : held->finished) {
    fuzz::require(slot.slot < held->settings.slots, "every slot is below M");
    if (!slot.point) continue;
    const std::optional<std::size_t> at = frontier_slot_of(slot.point->vp, held->settings);
    fuzz::require(at && *at == slot.slot, "every point lies in its slot");
    fuzz::require(slot.lower <= slot.point->s, "every L is at most its slot's s");
  }
  fuzz::require(encode_frontier_checkpoint(held->settings, held->finished) == bytes,
                "a decoded checkpoint encodes to its own bytes");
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
