/*
 * Wraps blocking MPI calls for messages of 64-bit words or raw bytes, and carries out the
 * handshake that ends the other ranks. A receiver probes first and passes the status on, which
 * gives both the buffer size and the exact source and tag to receive. Rank 0 ends the job's
 * exchange with end_other_ranks, which returns once each other rank has called answer_end.
 */
#include "mpi/rank_messages.hpp"

#include <climits>
#include <csignal>
#include <stdexcept>

namespace vpscan {

namespace {

// MPI counts are int: 2147483648 elements would not fit, so this throws instead of narrowing.
int count_of(std::size_t size) {
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("message too large for MPI");
  return static_cast<int>(size);
}

int received_count(const MPI_Status& status, MPI_Datatype type) {
  int count = 0;
  MPI_Get_count(&status, type, &count);
  return count;
}

}  // namespace

void send_words(const std::vector<std::uint64_t>& words, int to, int tag, MPI_Comm comm) {
  MPI_Send(words.data(), count_of(words.size()), MPI_UINT64_T, to, tag, comm);
}

void send_bytes(const std::vector<unsigned char>& bytes, int to, int tag, MPI_Comm comm) {
  MPI_Send(bytes.data(), count_of(bytes.size()), MPI_BYTE, to, tag, comm);
}

std::vector<std::uint64_t> receive_words(const MPI_Status& status, MPI_Comm comm) {
  std::vector<std::uint64_t> words(static_cast<std::size_t>(received_count(status, MPI_UINT64_T)));
  MPI_Recv(words.data(), count_of(words.size()), MPI_UINT64_T, status.MPI_SOURCE, status.MPI_TAG, comm,
           MPI_STATUS_IGNORE);
  return words;
}

std::vector<unsigned char> receive_bytes(const MPI_Status& status, MPI_Comm comm) {
  std::vector<unsigned char> bytes(static_cast<std::size_t>(received_count(status, MPI_BYTE)));
  MPI_Recv(bytes.data(), count_of(bytes.size()), MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, comm,
           MPI_STATUS_IGNORE);
  return bytes;
}

// The size goes first because the other ranks must resize before the second broadcast; their
// previous contents are overwritten.
void broadcast_bytes(std::vector<unsigned char>& bytes, MPI_Comm comm) {
  std::uint64_t size = bytes.size();
  MPI_Bcast(&size, 1, MPI_UINT64_T, 0, comm);
  bytes.resize(static_cast<std::size_t>(size));
  MPI_Bcast(bytes.data(), count_of(bytes.size()), MPI_BYTE, 0, comm);
}

void end_other_ranks(MPI_Comm comm) {
  int ranks = 1;
  MPI_Comm_size(comm, &ranks);
  for (int r = 1; r < ranks; ++r) send_words({end_scan}, r, command_tag, comm);
  // Starts at 1 for rank 0 itself. Messages sent before a rank's answer are received and dropped,
  // so none stays pending.
  for (int answered = 1; answered < ranks;) {
    MPI_Status status;
    MPI_Probe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &status);
    if (status.MPI_TAG == state_tag || status.MPI_TAG == final_tag) {
      receive_bytes(status, comm);
    } else {
      receive_words(status, comm);
      if (status.MPI_TAG == ended_tag) ++answered;
    }
  }
}

void answer_end(MPI_Comm comm) {
  // Before the answer, so that once rank 0 has it, a stop can't end this rank.
  ignore_stop_signals();
  send_words({}, 0, ended_tag, comm);
}

void ignore_stop_signals() {
  for (const int s : stop_signals) std::signal(s, SIG_IGN);
}

}  // namespace vpscan
