#pragma once

// The messages between rank 0 and the other ranks of a scan or a frontier search, and their transport.

#include <mpi.h>

#include <csignal>
#include <cstdint>
#include <vector>

namespace vpscan {

enum rank_tag : int {
  request_tag = 1,    // rank -> 0: u64 units finished so far; wants a chunk (a frontier: one slot, no words)
  units_tag = 2,      // 0 -> rank: u64 units to sweep (a frontier: one slot); none: no more work
  command_tag = 3,    // 0 -> rank: u64 command below
  state_tag = 4,      // rank -> 0: checkpoint bytes of the rank's units since its last report, its
                      // table and its points outside the table, on request
  final_tag = 5,      // rank -> 0: the same, once the rank's sweep has ended (no more units, or stopped)
  interrupt_tag = 6,  // rank -> 0: u64 signal the rank received
  winners_tag = 7,    // 0 -> rank: checkpoint bytes whose winners the rank prunes against
  frontier_tag = 8,   // rank -> 0: results of the rank's frontier slots as they end (mpi/rank_frontier.cpp)
  cover_tag = 9,      // rank -> 0: boxes a frontier slot set aside, for the certificate, before its result
  progress_tag = 10,  // rank -> 0: u64 boxes the rank's frontier search evaluated since its last report
  ended_tag = 11,     // rank -> 0: no words; the rank has had end_scan and ignores the stop signals
  report_tag = 12,    // rank -> 0: as state_tag, unasked: its units since its last report have grown
};

enum rank_command : std::uint64_t { send_state = 1, stop_sweep = 2, end_scan = 3 };

// Blocking sends and receives of whole messages; the MPI error handler (fatal) ends the job on failure.
void send_words(const std::vector<std::uint64_t>& words, int to, int tag, MPI_Comm comm);
void send_bytes(const std::vector<unsigned char>& bytes, int to, int tag, MPI_Comm comm);
// Receives the message `status` (from MPI_Iprobe or MPI_Probe) announced.
std::vector<std::uint64_t> receive_words(const MPI_Status& status, MPI_Comm comm);
std::vector<unsigned char> receive_bytes(const MPI_Status& status, MPI_Comm comm);
// Rank 0's bytes to every rank (size first).
void broadcast_bytes(std::vector<unsigned char>& bytes, MPI_Comm comm);

// The end of a job. Once its outcome is decided a stop changes nothing, so rank 0 writes its output
// only after every rank has said it ignores the stop signals: none can then be ended by one beside
// a complete output (mpirun would report the job failed).
// Rank 0: sends end_scan to every other rank and returns once each has answered, reading and
// dropping whatever they sent meanwhile, so that no rank is left blocked in a send.
void end_other_ranks(MPI_Comm comm);
// Any other rank, on end_scan: ignores the stop signals and answers rank 0.
void answer_end(MPI_Comm comm);
// The signals that stop a job (mpirun forwards SIGUSR1 to every rank as it is).
inline constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};
// The stop signals ignored from here on.
void ignore_stop_signals();

}  // namespace vpscan
