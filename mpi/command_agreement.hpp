#pragma once

// The check every rank makes before anything else: were all ranks given the same command line, and
// did any of them refuse it? Without it a rank that parsed another command, or refused its own,
// would leave the others waiting for a scan that never comes.

#include <mpi.h>

#include <cstdint>

namespace vpscan {

struct command_agreement {
  bool same_command = true;  // every rank's arguments after argv[0] are the same words
  int refusing_rank = -1;    // the lowest rank that refused its command line, or -1
};

// A hash of the words argv[1 .. argc), each with its length, so that no two different lists of words
// are told apart by chance only (FNV-1a, 64 bits).
std::uint64_t command_line_hash(int argc, const char* const* argv);

// Collective over `comm`: every rank passes its own command line and whether it refused it, and every
// rank gets the same answer.
command_agreement agree_on_command(int argc, const char* const* argv, bool refused, MPI_Comm comm);

}  // namespace vpscan
