#include "mpi/rank_frontier.hpp"

#include <unistd.h>

#include <algorithm>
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
#include "io/interrupt.hpp"
#include "model/moment.hpp"
#include "mpi/rank_messages.hpp"
#include "mpi/rank_scan.hpp"
#include "sweep/available_threads.hpp"

namespace vpscan {

namespace {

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

// A stop during the search ends the rank by the signal at once, as it ends vpexplore frontier (without a
// checkpoint): rank 0 first says so and removes its outputs' temporaries. mpirun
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

}  // namespace

// A signal the process was started with ignored (nohup) stays ignored.
void catch_search_stops(bool lead) {
  leading = lead ? 1 : 0;
  for (const int s : stop_signals) {
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    std::signal(s, end_search_by_signal);
  }
}

namespace {

int rank_count(MPI_Comm comm) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  return size;
}

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
double real(std::uint64_t w) { return std::bit_cast<double>(w); }

using steady = std::chrono::steady_clock;
constexpr auto poll_interval = std::chrono::milliseconds(1);
// How often a rank reports the boxes its search has evaluated to rank 0's progress display, which
// redraws a bar every quarter second.
constexpr auto progress_report_interval = std::chrono::milliseconds(100);

// A frontier_tag message: whether it is the rank's last, whether a slot timed out, then per slot its
// number, vp range, status, lower bound, point (the arguments that rebuild it), boxes and whether
// the time limit stopped it.
constexpr std::size_t header_words = 2;
constexpr std::size_t words_per_slot = 13;

void append_slot(std::vector<std::uint64_t>& words, const frontier_slot& slot) {
  const bool has = slot.point.has_value();
  words.insert(words.end(),
               {slot.slot, bits(slot.vp_range.lo), bits(slot.vp_range.hi), static_cast<std::uint64_t>(slot.status),
                bits(slot.lower), has ? 1u : 0u, bits(has ? slot.point->a[0] : 0.0), bits(has ? slot.point->b[0] : 0.0),
                bits(has ? slot.point->beta[0] : 0.0), bits(has ? slot.point->beta[1] : 0.0),
                bits(has ? slot.point->gamma[0] : 0.0), slot.boxes, slot.timed_out ? 1u : 0u});
}

// The slots of a message into `into` (marking them in `filled`); the point is rebuilt from the
// arguments the search built it from (frontier_record's record), which gives it the same bits.
// Each slot goes to run.slot_done too. Returns whether the message was the rank's last.
bool absorb(const std::vector<std::uint64_t>& words, const frontier_settings& settings, const frontier_run& run,
            frontier_result& into, std::vector<bool>& filled) {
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
    slot.timed_out = w[12] != 0;
    filled[k] = true;
    if (run.slot_done) run.slot_done(slot);
    // Its boxes are counted as the rank's progress_tag messages report them.
    if (settings.progress != nullptr) settings.progress->slots_done.fetch_add(1, std::memory_order_relaxed);
  }
  return words[0] != 0;
}

// Rank 0's start: 1 (0: no search), then the settings every rank searches with (slot count, window,
// pairing, tolerance, budget, time limit, whether the slots keep their boxes for a certificate) and
// whether a stop ends the search early (a checkpointed search) rather than the ranks.
constexpr std::size_t start_word_count = 10;

std::vector<std::uint64_t> start_words(const frontier_settings& s) {
  return {1,
          s.slots,
          bits(s.vp_low),
          bits(s.vp_high),
          s.crossed ? 1u : 0u,
          bits(s.tolerance),
          s.max_boxes,
          bits(s.time_limit),
          s.record_cover ? 1u : 0u,
          s.stop != nullptr ? 1u : 0u};
}

// The settings of rank 0's start into `settings`; returns whether a stop ends the search early.
bool take_start_words(const std::vector<std::uint64_t>& w, frontier_settings& settings) {
  settings.slots = static_cast<std::size_t>(w[1]);
  settings.vp_low = real(w[2]);
  settings.vp_high = real(w[3]);
  settings.crossed = w[4] != 0;
  settings.tolerance = real(w[5]);
  settings.max_boxes = w[6];
  settings.time_limit = real(w[7]);
  settings.record_cover = w[8] != 0;
  return w[9] != 0;
}

// A cover_tag message: a slot's number, then boxes it set aside, each its four sides' ends and its
// multiplier. A slot's boxes come in messages of at most cover_chunk boxes (a slot may set aside
// millions), in order, before the frontier_tag message that holds the slot's result.
constexpr std::size_t words_per_box = 9;
constexpr std::size_t cover_chunk = 4096;

struct slot_cover {
  std::size_t slot;
  std::vector<cover_box> cover;
};

void send_cover(const slot_cover& slot, MPI_Comm comm) {
  for (std::size_t at = 0; at < slot.cover.size(); at += cover_chunk) {
    const std::size_t end = std::min(slot.cover.size(), at + cover_chunk);
    std::vector<std::uint64_t> words{slot.slot};
    words.reserve(1 + (end - at) * words_per_box);
    for (std::size_t i = at; i < end; ++i) {
      const cover_box& c = slot.cover[i];
      for (const interval& side : c.box.side) {
        words.push_back(bits(side.lo));
        words.push_back(bits(side.hi));
      }
      words.push_back(bits(c.lambda));
    }
    send_words(words, 0, cover_tag, comm);
  }
}

// A cover_tag message's boxes, appended to its slot's cover in `into`.
void absorb_cover(const std::vector<std::uint64_t>& words, const frontier_settings& settings, frontier_result& into) {
  if (words.empty() || words[0] >= settings.slots || (words.size() - 1) % words_per_box != 0) {
    throw std::runtime_error("bad cover message");
  }
  std::vector<cover_box>& cover = into.slots[static_cast<std::size_t>(words[0])].cover;
  for (std::size_t i = 1; i < words.size(); i += words_per_box) {
    cover_box c;
    for (std::size_t j = 0; j < 4; ++j) c.box.side[j] = {real(words[i + 2 * j]), real(words[i + 2 * j + 1])};
    c.lambda = real(words[i + 8]);
    cover.push_back(c);
  }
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

// Rank 0 hands out the slots one at a time from the last down (frontier_run::next_to_search), to its
// own threads and to the other ranks on request, so that the ranks stay busy however much the slots
// differ in cost. A checkpointed search
// (settings.stop set) stops on its flag: rank 0 stops every rank, hands out no more slots and gathers
// the slots they finished; a stop that reaches another rank alone comes to rank 0 as interrupt_tag.
frontier_result lead_frontier(const frontier_settings& settings, const frontier_run& run, MPI_Comm comm) {
  const bool stoppable = settings.stop != nullptr;
  std::vector<std::uint64_t> start = start_words(settings);
  MPI_Bcast(start.data(), static_cast<int>(start.size()), MPI_UINT64_T, 0, comm);
  // Over the handlers main and the command put in place, now with the removal of the output's
  // temporaries in the handler itself, as for a checkpointed scan.
  std::optional<interrupt_request> stops;
  if (stoppable) {
    catch_stops(stops, remove_output_temporaries);
  } else {
    catch_search_stops(true);
  }
  const int ranks = rank_count(comm);
  std::atomic<std::size_t> taken{0};
  bool stopping = false;
  const auto take = [&taken, &settings, &run] { return run.next_to_search(taken, settings.slots); };
  frontier_settings own = settings;
  own.next_slot = take;
  own.slot_done = run.slot_done;
  background_search search(own);
  frontier_result remote;
  remote.slots.resize(settings.slots);
  std::vector<bool> from_remote(settings.slots, false), rank_finished(static_cast<std::size_t>(ranks), false);
  int finished = 0;
  while (!search.done() || finished < ranks - 1) {
    if (stoppable && !stopping && settings.stop->load()) {
      stopping = true;
      for (int r = 1; r < ranks; ++r) {
        if (!rank_finished[static_cast<std::size_t>(r)]) send_words({stop_sweep}, r, command_tag, comm);
      }
    }
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm, &waiting, &status);
    if (!waiting) {
      std::this_thread::sleep_for(poll_interval);
      continue;
    }
    if (status.MPI_TAG == request_tag) {
      receive_words(status, comm);
      const std::optional<std::size_t> k = stopping ? std::nullopt : take();
      send_words(k ? std::vector<std::uint64_t>{*k} : std::vector<std::uint64_t>{}, status.MPI_SOURCE, units_tag, comm);
    } else if (status.MPI_TAG == progress_tag) {
      const std::vector<std::uint64_t> boxes = receive_words(status, comm);
      if (settings.progress != nullptr && !boxes.empty()) {
        settings.progress->boxes.fetch_add(boxes.front(), std::memory_order_relaxed);
      }
    } else if (status.MPI_TAG == cover_tag) {
      absorb_cover(receive_words(status, comm), settings, remote);
    } else if (status.MPI_TAG == frontier_tag) {
      if (absorb(receive_words(status, comm), settings, run, remote, from_remote)) {
        rank_finished[static_cast<std::size_t>(status.MPI_SOURCE)] = true;
        ++finished;
      }
    } else if (status.MPI_TAG == interrupt_tag) {
      const std::vector<std::uint64_t> signal = receive_words(status, comm);
      // Raised here, so that this rank's own search stops on the flag it polls and the command
      // ends by the stop as it would have had the signal come here.
      if (stoppable && !settings.stop->load()) ::raise(signal.empty() ? SIGUSR1 : static_cast<int>(signal.front()));
    } else {
      throw std::runtime_error("unexpected message from rank " + std::to_string(status.MPI_SOURCE));
    }
  }
  end_other_ranks(comm);
  frontier_result result = search.result();
  for (std::size_t k = 0; k < settings.slots; ++k) {
    if (!from_remote[k]) continue;
    result.slots[k] = std::move(remote.slots[k]);
    result.boxes += result.slots[k].boxes;
  }
  result.timed_out = result.timed_out || remote.timed_out;
  result.stopped = result.stopped || stopping;
  // The search has ended: a stop changes nothing, rank 0 writes the listing and its status is the
  // writing's (the other ranks ignore the stops already, see end_other_ranks).
  if (!stoppable) ignore_stop_signals();
  return result;
}

void call_off_frontier(MPI_Comm comm) {
  std::vector<std::uint64_t> start(start_word_count, 0);
  MPI_Bcast(start.data(), static_cast<int>(start.size()), MPI_UINT64_T, 0, comm);
}

// Asks rank 0 for a slot whenever none is queued (one request at a time), and sends each slot's
// result as it ends, so that rank 0's progress counts it. The settings are rank 0's (a resumed
// search takes them from its checkpoint), the threads this rank's own. Once its search has ended it
// waits for rank 0's end, so that no message of rank 0's is left unread.
int follow_frontier(const frontier_options& options, MPI_Comm comm) {
  std::vector<std::uint64_t> start(start_word_count, 0);
  MPI_Bcast(start.data(), static_cast<int>(start.size()), MPI_UINT64_T, 0, comm);
  if (start[0] == 0) return 0;
  frontier_settings settings = options.settings;
  const bool stoppable = take_start_words(start, settings);
  if (!stoppable) catch_search_stops(false);
  // A checkpointed search's signals are main's stop requests (their flag): this rank stops its
  // search on the flag and tells rank 0, which stops the others.
  settings.stop = stoppable ? &interrupt_request::flag() : nullptr;
  if (settings.threads == 0) settings.threads = available_threads();
  // The boxes this rank's search has evaluated, sent on to rank 0's progress as they grow.
  frontier_progress counters;
  settings.progress = &counters;
  std::uint64_t boxes_sent = 0;
  steady::time_point boxes_sent_at = steady::now();
  const auto send_boxes = [&](bool now) {
    const std::uint64_t boxes = counters.boxes.load(std::memory_order_relaxed);
    if (boxes == boxes_sent || (!now && steady::now() - boxes_sent_at < progress_report_interval)) return;
    send_words({boxes - boxes_sent}, 0, progress_tag, comm);
    boxes_sent = boxes;
    boxes_sent_at = steady::now();
  };
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> queue;
  bool closed = false;
  std::vector<std::uint64_t> outbox;  // slot words not sent yet
  std::vector<slot_cover> covers;      // the boxes of the slots of `outbox`, to go first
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
    if (!slot.cover.empty()) covers.push_back({slot.slot, slot.cover});
  };
  const auto send_outbox = [&](bool last, bool timed_out) {
    std::vector<std::uint64_t> words{last ? 1u : 0u, timed_out ? 1u : 0u};
    std::vector<slot_cover> boxes;
    {
      const std::lock_guard lock(mutex);
      words.insert(words.end(), outbox.begin(), outbox.end());
      outbox.clear();
      boxes.swap(covers);
    }
    for (const slot_cover& slot : boxes) send_cover(slot, comm);
    if (last || words.size() > header_words) send_words(words, 0, frontier_tag, comm);
  };
  const auto close_queue = [&] {
    {
      const std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  };
  background_search search(settings);
  bool asked = false, interrupt_sent = false;
  for (bool ended = false, last_sent = false; !ended;) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(0, MPI_ANY_TAG, comm, &waiting, &status);
    if (waiting && status.MPI_TAG == units_tag) {
      const std::vector<std::uint64_t> slot = receive_words(status, comm);
      asked = false;
      if (slot.empty()) {
        close_queue();
      } else {
        {
          const std::lock_guard lock(mutex);
          // A slot that comes after a stop is left to the resumed search.
          if (!closed) queue.push_back(static_cast<std::size_t>(slot.front()));
        }
        ready.notify_all();
      }
      continue;
    }
    if (waiting && status.MPI_TAG == command_tag) {
      const std::vector<std::uint64_t> command = receive_words(status, comm);
      const std::uint64_t what = command.empty() ? 0 : command.front();
      if (what == end_scan) {
        answer_end(comm);
        ended = true;
      } else if (what == stop_sweep && stoppable) {
        // Rank 0 stops only checkpointed searches, whose stop signals this rank catches.
        if (!interrupt_request::flag().load()) ::raise(SIGUSR1);
        interrupt_sent = true;  // rank 0 knows
      }
      continue;
    }
    if (waiting) throw std::runtime_error("unexpected message from rank 0");
    if (stoppable && interrupt_request::flag().load()) {
      if (!interrupt_sent) {
        send_words({static_cast<std::uint64_t>(caught_signal())}, 0, interrupt_tag, comm);
        interrupt_sent = true;
      }
      close_queue();
    }
    if (!last_sent && search.done()) {
      const frontier_result result = search.result();
      send_boxes(true);
      send_outbox(true, result.timed_out);
      last_sent = true;
      continue;
    }
    if (!last_sent) {
      send_boxes(false);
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
    }
    std::this_thread::sleep_for(poll_interval);
  }
  return 0;
}

}  // namespace vpscan
