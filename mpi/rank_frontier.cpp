#include "mpi/rank_frontier.hpp"

#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/atomic_file.hpp"
#include "model/moment.hpp"
#include "mpi/rank_messages.hpp"
#include "sweep/available_threads.hpp"

namespace vpscan {

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1};

// The line rank 0 writes when a stop ends the search; read by the signal handler, so fixed.
const char* stopped_line(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "vpexplore: the frontier search was interrupted by SIGINT; nothing was written\n";
    case SIGTERM:
      return "vpexplore: the frontier search was interrupted by SIGTERM; nothing was written\n";
    case SIGHUP:
      return "vpexplore: the frontier search was interrupted by SIGHUP; nothing was written\n";
    default:
      return "vpexplore: the frontier search was interrupted by SIGUSR1; nothing was written\n";
  }
}

volatile std::sig_atomic_t leading = 0;

// A stop during the search ends the rank by the signal at once, as it ends vpexplore frontier (there
// is no frontier checkpoint): rank 0 first says so and removes its outputs' temporaries. mpirun
// forwards SIGINT and SIGUSR1 to every rank, and ends the others once one has ended.
void end_search_by_signal(int signal_number) {
  if (leading) {
    const char* line = stopped_line(signal_number);
    const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
    remove_output_temporaries();
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// A signal the process was started with ignored (nohup) stays ignored.
void catch_search_stops(bool lead) {
  leading = lead ? 1 : 0;
  for (const int s : stop_signals) {
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    std::signal(s, end_search_by_signal);
  }
}

// Once a rank's search has ended, a stop changes nothing: rank 0 writes the listing and its status is
// the writing's, and no rank then ends by a signal beside a complete output.
void ignore_search_stops() {
  for (const int s : stop_signals) std::signal(s, SIG_IGN);
}

int rank_count(MPI_Comm comm) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  return size;
}

int rank_of(MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  return rank;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double real(std::uint64_t w) { return std::bit_cast<double>(w); }

constexpr std::size_t words_per_slot = 12;

// A rank's slots as words: whether a slot timed out, then per slot its number, vp range, status,
// lower bound, point (the arguments that rebuild it) and boxes.
std::vector<std::uint64_t> encoded(const frontier_result& result, const frontier_settings& settings) {
  std::vector<std::uint64_t> words{result.timed_out ? 1u : 0u};
  for (std::size_t k = settings.slot_offset; k < settings.slots; k += settings.slot_stride) {
    const frontier_slot& slot = result.slots[k];
    const bool has = slot.point.has_value();
    words.insert(words.end(),
                 {k, bits(slot.vp_range.lo), bits(slot.vp_range.hi), static_cast<std::uint64_t>(slot.status),
                  bits(slot.lower), has ? 1u : 0u, bits(has ? slot.point->a[0] : 0.0),
                  bits(has ? slot.point->b[0] : 0.0), bits(has ? slot.point->beta[0] : 0.0),
                  bits(has ? slot.point->beta[1] : 0.0), bits(has ? slot.point->gamma[0] : 0.0), slot.boxes});
  }
  return words;
}

// The point is rebuilt from the arguments the search built it from (frontier_record's record),
// which gives it the same bits.
void absorb(const std::vector<std::uint64_t>& words, const frontier_settings& settings, frontier_result& result) {
  if (words.empty() || (words.size() - 1) % words_per_slot != 0) throw std::runtime_error("bad frontier message");
  result.timed_out = result.timed_out || words[0] != 0;
  for (std::size_t i = 1; i < words.size(); i += words_per_slot) {
    const std::uint64_t* w = &words[i];
    if (w[0] >= settings.slots || w[3] > static_cast<std::uint64_t>(slot_status::empty)) {
      throw std::runtime_error("bad frontier message");
    }
    frontier_slot& slot = result.slots[static_cast<std::size_t>(w[0])];
    slot.slot = static_cast<std::size_t>(w[0]);
    slot.vp_range = {real(w[1]), real(w[2])};
    slot.status = static_cast<slot_status>(w[3]);
    slot.lower = real(w[4]);
    if (w[5] != 0) {
      slot.point.emplace(real(w[6]), real(w[7]), real(w[8]), real(w[9]), real(w[10]), settings.crossed,
                         moment_mode::accurate);
    }
    slot.boxes = w[11];
    result.boxes += slot.boxes;
  }
}

frontier_settings share_of(frontier_settings settings, MPI_Comm comm) {
  settings.slot_offset = static_cast<std::size_t>(rank_of(comm));
  settings.slot_stride = static_cast<std::size_t>(rank_count(comm));
  return settings;
}

}  // namespace

frontier_result lead_frontier(const frontier_settings& settings, MPI_Comm comm) {
  std::uint64_t start = 1;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
  catch_search_stops(true);
  const frontier_settings own = share_of(settings, comm);
  frontier_result result = search_frontier(own);
  for (int r = 1; r < rank_count(comm); ++r) {
    MPI_Status status;
    MPI_Probe(r, frontier_tag, comm, &status);
    absorb(receive_words(status, comm), settings, result);
  }
  ignore_search_stops();
  return result;
}

void call_off_frontier(MPI_Comm comm) {
  std::uint64_t start = 0;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
}

int follow_frontier(const frontier_options& options, MPI_Comm comm) {
  std::uint64_t start = 0;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
  if (start == 0) return 0;
  catch_search_stops(false);
  frontier_settings settings = share_of(options.settings, comm);
  if (settings.threads == 0) settings.threads = available_threads();
  const frontier_result result = search_frontier(settings);
  send_words(encoded(result, settings), 0, frontier_tag, comm);
  ignore_search_stops();
  return 0;
}

}  // namespace vpscan
