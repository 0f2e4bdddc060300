#pragma once

// A scan spread over MPI ranks. Rank 0 hands out chunks of units on request, gathers every rank's
// state for checkpoints and the final result, and alone writes output, progress and warnings; each
// rank sweeps its chunks on its own threads. Only the calling (main) thread of a rank uses MPI.

#include <mpi.h>

#include <optional>
#include <ostream>

#include "explorer/scan_command.hpp"
#include "io/interrupt.hpp"

namespace vpscan {

// The exit status of a checkpointed scan stopped by a signal before its end, once its checkpoint
// holds every unit finished (the batch scripts requeue on it alone): EX_TEMPFAIL, try again.
inline constexpr int stopped_status = 75;

// Installs the handlers of the stops a checkpointed scan saves on: SIGINT, SIGTERM, SIGHUP and
// SIGUSR1 (`also` as for interrupt_request).
void catch_stops(std::optional<interrupt_request>& stops, void (*also)() = nullptr);

// Rank 0: the engine behind run_scan_with. Starts the other ranks on `start` and runs the scan.
scan_outcome lead_scan(const scan_options& options, scan_start& start, std::ostream& err, MPI_Comm comm);

// Rank 0, when run_scan_with ended before the sweep (a refused option, an unwritable output): lets
// the other ranks, waiting in follow_scan, end without a scan.
void call_off_scan(MPI_Comm comm);

// Every other rank: waits for rank 0's start, then sweeps the units it is given until told to end.
// Returns the rank's exit status.
int follow_scan(const scan_options& options, MPI_Comm comm);

}  // namespace vpscan
