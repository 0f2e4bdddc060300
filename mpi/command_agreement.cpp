#include "mpi/command_agreement.hpp"

#include <cstring>
#include <limits>
#include <vector>

#include "io/checkpoint.hpp"

namespace vpscan {

std::uint64_t command_line_hash(int argc, const char* const* argv) {
  std::vector<unsigned char> words;
  for (int i = 1; i < argc; ++i) {
    const std::uint64_t size = std::strlen(argv[i]);
    for (int b = 0; b < 8; ++b) words.push_back(static_cast<unsigned char>(size >> (8 * b)));
    words.insert(words.end(), argv[i], argv[i] + size);
  }
  return fnv1a_64(words.data(), words.size());
}

// One reduction by maximum: max(h) and max(~h) = ~min(h) agree with a rank's own hash on every rank
// exactly when all hashes are equal; the third word is largest for the lowest refusing rank.
command_agreement agree_on_command(int argc, const char* const* argv, bool refused, MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t hash = command_line_hash(argc, argv);
  const std::uint64_t mine[3] = {hash, ~hash, refused ? top - static_cast<std::uint64_t>(rank) : 0};
  std::uint64_t all[3] = {};
  MPI_Allreduce(mine, all, 3, MPI_UINT64_T, MPI_MAX, comm);
  command_agreement out;
  out.same_command = all[0] == hash && ~all[1] == hash;
  if (all[2] != 0) out.refusing_rank = static_cast<int>(top - all[2]);
  return out;
}

}  // namespace vpscan
