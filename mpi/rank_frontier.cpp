#include "mpi/rank_frontier.hpp"

#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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
// passes a stop on to every rank (SIGUSR1 as it is, SIGINT as SIGTERM) and ends the others once one
// has ended.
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

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double real(std::uint64_t w) { return std::bit_cast<double>(w); }

using steady = std::chrono::steady_clock;
constexpr auto poll_interval = std::chrono::milliseconds(1);

// A frontier_tag message: whether it is the rank's last, whether a slot timed out, then per slot its
// number, vp range, status, lower bound, point (the arguments that rebuild it) and boxes.
constexpr std::size_t header_words = 2;
constexpr std::size_t words_per_slot = 12;

void append_slot(std::vector<std::uint64_t>& words, const frontier_slot& slot) {
  const bool has = slot.point.has_value();
  words.insert(words.end(),
               {slot.slot, bits(slot.vp_range.lo), bits(slot.vp_range.hi), static_cast<std::uint64_t>(slot.status),
                bits(slot.lower), has ? 1u : 0u, bits(has ? slot.point->a[0] : 0.0), bits(has ? slot.point->b[0] : 0.0),
                bits(has ? slot.point->beta[0] : 0.0), bits(has ? slot.point->beta[1] : 0.0),
                bits(has ? slot.point->gamma[0] : 0.0), slot.boxes});
}

// The slots of a message into `into` (marking them in `filled`); the point is rebuilt from the
// arguments the search built it from (frontier_record's record), which gives it the same bits.
// Returns whether the message was the rank's last.
bool absorb(const std::vector<std::uint64_t>& words, const frontier_settings& settings, frontier_result& into,
            std::vector<bool>& filled) {
  if (words.size() < header_words || (words.size() - header_words) % words_per_slot != 0) {
    throw std::runtime_error("bad frontier message");
  }
  into.timed_out = into.timed_out || words[1] != 0;
  for (std::size_t i = header_words; i < words.size(); i += words_per_slot) {
    const std::uint64_t* w = &words[i];
    if (w[0] >= settings.slots || w[3] > static_cast<std::uint64_t>(slot_status::empty)) {
      throw std::runtime_error("bad frontier message");
    }
    const auto k = static_cast<std::size_t>(w[0]);
    frontier_slot& slot = into.slots[k];
    slot.slot = k;
    slot.vp_range = {real(w[1]), real(w[2])};
    slot.status = static_cast<slot_status>(w[3]);
    slot.lower = real(w[4]);
    if (w[5] != 0) {
      slot.point.emplace(real(w[6]), real(w[7]), real(w[8]), real(w[9]), real(w[10]), settings.crossed,
                         moment_mode::accurate);
    }
    slot.boxes = w[11];
    filled[k] = true;
    if (settings.progress != nullptr) {
      settings.progress->boxes.fetch_add(slot.boxes, std::memory_order_relaxed);
      settings.progress->slots_done.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return words[0] != 0;
}

// The search of a rank on a thread of its own, so that the rank's main thread, the only one that
// uses MPI, serves the messages meanwhile.
class background_search {
 public:
  explicit background_search(const frontier_settings& settings)
      : thread_([this, settings] {
          try {
            result_ = search_frontier(settings);
          } catch (...) {
            failure_ = std::current_exception();
          }
          done_ = true;
        }) {}
  ~background_search() {
    if (thread_.joinable()) thread_.detach();  // only while an exception ends the job
  }
  bool done() const { return done_.load(); }
  frontier_result result() {
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
    return std::move(result_);
  }

 private:
  frontier_result result_;
  std::exception_ptr failure_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

// Rank 0 hands out the slots one at a time in order, to its own threads and to the other ranks on
// request, so that the ranks stay busy however much the slots differ in cost.
frontier_result lead_frontier(const frontier_settings& settings, MPI_Comm comm) {
  std::uint64_t start = 1;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
  catch_search_stops(true);
  const int ranks = rank_count(comm);
  std::atomic<std::size_t> next{0};
  const auto take = [&next, &settings]() -> std::optional<std::size_t> {
    const std::size_t k = next.fetch_add(1);
    if (k >= settings.slots) return std::nullopt;
    return k;
  };
  frontier_settings own = settings;
  own.next_slot = take;
  background_search search(own);
  frontier_result remote;
  remote.slots.resize(settings.slots);
  std::vector<bool> from_remote(settings.slots, false);
  int finished = 0;
  while (!search.done() || finished < ranks - 1) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &waiting, &status);
    if (!waiting) {
      std::this_thread::sleep_for(poll_interval);
      continue;
    }
    if (status.MPI_TAG == request_tag) {
      receive_words(status, comm);
      const std::optional<std::size_t> k = take();
      send_words(k ? std::vector<std::uint64_t>{*k} : std::vector<std::uint64_t>{}, status.MPI_SOURCE, units_tag, comm);
    } else if (status.MPI_TAG == frontier_tag) {
      if (absorb(receive_words(status, comm), settings, remote, from_remote)) ++finished;
    } else {
      throw std::runtime_error("unexpected message from rank " + std::to_string(status.MPI_SOURCE));
    }
  }
  frontier_result result = search.result();
  for (std::size_t k = 0; k < settings.slots; ++k) {
    if (!from_remote[k]) continue;
    result.slots[k] = std::move(remote.slots[k]);
    result.boxes += result.slots[k].boxes;
  }
  result.timed_out = result.timed_out || remote.timed_out;
  ignore_search_stops();
  return result;
}

void call_off_frontier(MPI_Comm comm) {
  std::uint64_t start = 0;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
}

// Asks rank 0 for a slot whenever none is queued (one request at a time), and sends each slot's
// result as it ends, so that rank 0's progress counts it.
int follow_frontier(const frontier_options& options, MPI_Comm comm) {
  std::uint64_t start = 0;
  MPI_Bcast(&start, 1, MPI_UINT64_T, 0, comm);
  if (start == 0) return 0;
  catch_search_stops(false);
  frontier_settings settings = options.settings;
  if (settings.threads == 0) settings.threads = available_threads();
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> queue;
  bool closed = false;
  std::vector<std::uint64_t> outbox;  // slot words not sent yet
  settings.next_slot = [&]() -> std::optional<std::size_t> {
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !queue.empty() || closed; });
    if (queue.empty()) return std::nullopt;
    const std::size_t k = queue.front();
    queue.pop_front();
    return k;
  };
  settings.slot_done = [&](const frontier_slot& slot) {
    const std::lock_guard lock(mutex);
    append_slot(outbox, slot);
  };
  const auto send_outbox = [&](bool last, bool timed_out) {
    std::vector<std::uint64_t> words{last ? 1u : 0u, timed_out ? 1u : 0u};
    {
      const std::lock_guard lock(mutex);
      words.insert(words.end(), outbox.begin(), outbox.end());
      outbox.clear();
    }
    if (last || words.size() > header_words) send_words(words, 0, frontier_tag, comm);
  };
  background_search search(settings);
  bool asked = false;
  while (!search.done()) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(0, MPI_ANY_TAG, comm, &waiting, &status);
    if (waiting && status.MPI_TAG == units_tag) {
      const std::vector<std::uint64_t> slot = receive_words(status, comm);
      {
        const std::lock_guard lock(mutex);
        if (slot.empty()) {
          closed = true;
        } else {
          queue.push_back(static_cast<std::size_t>(slot.front()));
        }
      }
      ready.notify_all();
      asked = false;
      continue;
    }
    if (waiting) throw std::runtime_error("unexpected message from rank 0");
    send_outbox(false, false);
    bool want = false;
    {
      const std::lock_guard lock(mutex);
      want = !closed && queue.empty();
    }
    if (want && !asked) {
      send_words({}, 0, request_tag, comm);
      asked = true;
    }
    std::this_thread::sleep_for(poll_interval);
  }
  const frontier_result result = search.result();
  send_outbox(true, result.timed_out);
  ignore_search_stops();
  return 0;
}

}  // namespace vpscan
