#pragma once

// The certified frontier spread over MPI ranks. Rank 0 hands the slots out one at a time, in order,
// to its own search threads and to the other ranks on request; each rank searches its slots on its
// own threads (a slot's search is the same whichever process and thread runs it) and sends each
// slot's result to rank 0 as it ends, after the slot's boxes when a certificate is written. Rank 0
// alone writes the listing, the certificate, the checkpoint, the picture, the progress (of every
// rank's slots) and the warnings. Only the main thread of a rank uses MPI; its search runs on
// threads of its own meanwhile.

#include <mpi.h>

#include "explorer/frontier_command.hpp"
#include "frontier/frontier_search.hpp"

namespace vpscan {

// Until the search has ended, a stop (SIGINT, SIGTERM, SIGHUP, SIGUSR1) ends the rank by its signal
// at once; rank 0 (`lead`) first says that nothing was written and removes its outputs' temporaries.
// For a search without a checkpoint; rank 0 calls it before it opens its outputs.
void catch_search_stops(bool lead);

// Rank 0: the engine behind run_frontier_with. Starts the other ranks, searches its own slots and
// gathers every other rank's into the whole result.
// The slots `run` holds finished are handed to no one; each slot's result goes to run.slot_done as it
// arrives.
frontier_result lead_frontier(const frontier_settings& settings, const frontier_run& run, MPI_Comm comm);

// Rank 0, when run_frontier_with ended before the search (an unwritable output): lets the other
// ranks, waiting in follow_frontier, end without a search.
void call_off_frontier(MPI_Comm comm);

// Every other rank: waits for rank 0's start, searches its slots and sends their results to rank 0.
// Returns the rank's exit status.
int follow_frontier(const frontier_options& options, MPI_Comm comm);

}  // namespace vpscan
