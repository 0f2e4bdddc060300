#include "mpi/rank_scan.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "explorer/scan_progress.hpp"
#include "explorer/scan_stop.hpp"
#include "io/atomic_file.hpp"
#include "io/checkpoint.hpp"
#include "io/error_line.hpp"
#include "io/interrupt.hpp"
#include "io/reason_text.hpp"
#include "mpi/rank_messages.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/unit_kernel.hpp"
#include "sweep/unit_schedule.hpp"

namespace vpscan {

namespace {

using steady = std::chrono::steady_clock;

constexpr auto poll_interval = std::chrono::milliseconds(1);
// The fewest runs of finished units (16 bytes each) at which a rank reports them unasked: 4 KB. A
// report carries the rank's table too (36 bytes a winner), so a rank waits for as many bytes of
// runs as its table has: reports then cost at most twice the runs they hand on.
constexpr std::size_t report_runs = 256;
// How long rank 0 waits for the other ranks' final states after a stop. A unit stops within a row
// of beta_0 (unit_kernel::run), so a live rank answers within milliseconds of its state's transfer;
// a rank that dies ends the whole job through mpirun. The bound only guards against a rank that
// lives but no longer answers: rank 0 then saves what it has and ends every rank (give_up).
constexpr auto stop_patience = std::chrono::seconds(10);
// Seconds between exchanges of the winners (rank 0 merges every rank's and sends them back to all):
// none in vpexplore-mpi. Only bench/rank_scaling.py's build, vpexplore-mpi-exchange, sets it, to
// measure what the exchange costs.
#ifdef VPSCAN_EXCHANGE_SECONDS
constexpr std::optional<double> exchange_seconds = VPSCAN_EXCHANGE_SECONDS;
#else
constexpr std::optional<double> exchange_seconds;
#endif

int rank_count(MPI_Comm comm) {
  int size = 1;
  MPI_Comm_size(comm, &size);
  return size;
}

sweep_state decoded(const std::vector<unsigned char>& bytes,
                    const std::function<void(std::size_t, double, const grid_point&)>& take = {}) {
  checked<sweep_state> state = decode_checkpoint(bytes, take);
  if (!state.ok()) throw std::runtime_error("bad state message: " + state.error());
  return std::move(*state);
}

// The state a rank's own sweep starts from: no unit of the scan's part finished, pruning against the
// scan's winners so far.
sweep_state rank_start(const sweep_state& scan) {
  sweep_state start(scan.settings, scan.part);
  start.winners = scan.winners;
  return start;
}

unsigned threads_of(const scan_options& options) { return options.threads != 0 ? options.threads : available_threads(); }

bool checkpointing(const scan_options& options) { return !options.checkpoint_path.empty() || !options.resume_path.empty(); }

// Rank 0's side of a running scan.
class scan_lead {
 public:
  scan_lead(const scan_options& options, scan_start& start, std::ostream& err, MPI_Comm comm)
      : options_(options),
        start_(start),
        err_(err),
        comm_(comm),
        ranks_(rank_count(comm)),
        skipped_(start.state.finished),
        dispenser_(skipped_),
        remote_(static_cast<std::size_t>(ranks_)),
        shown_(start.state.finished.count()) {}

  scan_outcome run() {
    const bool checkpointing = !start_.checkpoint_path.empty();
    const unsigned threads = threads_of(options_);
    scan_progress progress(options_, start_, shown_, threads * static_cast<unsigned>(ranks_),
                           std::to_string(ranks_) + (ranks_ == 1 ? " rank x " : " ranks x ") + std::to_string(threads) +
                               (threads == 1 ? " thread" : " threads"),
                           err_);
    consumers_ = std::uint64_t{threads} * static_cast<std::uint64_t>(ranks_);
    // Rank 0's job starts from the scan's start and owns the seed units; the others only seed with them.
    // It stops on the stop flag itself (a stop from another rank raises the signal here, see
    // serve_messages), so that a stop never waits for rank 0's main thread, which may be taking a
    // snapshot of the job.
    sweep_job own(take_winners(start_.state), threads, dispenser_, &own_done_, checkpointing ? &interrupt_request::flag() : nullptr);
    const auto every = std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(options_.checkpoint_every));
    auto next_save = steady::now() + every;
    if (exchange_seconds) {
      exchange_ = std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(*exchange_seconds));
    }
    auto next_exchange = steady::now() + exchange_.value_or(steady::duration{});
    for (;;) {
      serve_messages(own, progress);
      check_stop(own, progress);
      if (!start_.checkpoint_path.empty() && !stopping_ && !round_open_ && steady::now() >= next_save) open_round();
      if (exchange_ && !stopping_ && !round_open_ && steady::now() >= next_exchange) open_round();
      if (round_open_ && round_answered()) {
        if (!start_.checkpoint_path.empty() && steady::now() >= next_save) {
          std::uint64_t saved_units = 0;
          if (save_checkpoint(start_, scan_state_bytes(own, saved_units), err_)) progress.saved(saved_units);
          next_save = steady::now() + every;
        }
        if (exchange_) {
          share(scan_state(own), own);
          next_exchange = steady::now() + *exchange_;
        }
        round_open_ = false;
      }
      update_progress();
      if (own.wait_for(poll_interval) && all_final() && !round_open_) break;
      check_stop(own, progress);
    }
    // The job may have stopped on a signal that came after this loop last looked.
    if (checkpointing && interrupt_request::flag().load() && signal_ == 0) signal_ = caught_signal();
    stopping_ = stopping_ || signal_ != 0;
    sweep_state done = scan_state(own, true);
    finish_sends(true);
    end_other_ranks(comm_);
    const bool saved = !checkpointing || save_checkpoint(start_, done, err_);
    if (saved && checkpointing) progress.saved(done.finished.count());
    // A stop that comes when every unit is done changes nothing: the scan ends with its output.
    if (!stopping_ || done.complete()) {
      progress.finished();
      return std::move(done.winners).to_result(done.settings, done.out_of_range);
    }
    progress.stopped();
    report_stopped_scan(err_, options_, start_.checkpoint_path, done.finished.count(), done.finished.size(), saved,
                        "mpirun -n " + std::to_string(ranks_) + " vpexplore-mpi");
    if (!saved) return 1;
    report_line(err_, "exit status " + std::to_string(stopped_status) +
                          ": stopped with the checkpoint saved (mpirun reports any non-zero status as an abort)");
    return stopped_status;
  }

 private:
  struct pending_send {
    std::shared_ptr<const std::vector<unsigned char>> bytes;
    MPI_Request request;
  };

  // What rank 0 keeps of a rank's reports. Each report holds the units the rank finished since its
  // last one and the points outside the table of all its units so far. The winners go into rank
  // 0's own table as they come, and then the units into its own job's finished units, so that
  // rank 0 holds one table and one set of the scan's structure however many ranks report (the
  // ranks' units interleave in chunks; together they are every unit below a frontier but the few
  // in flight).
  struct rank_part {
    std::uint64_t out_of_range = 0;    // the points outside the table of all its reported units
    std::uint64_t reported = 0;        // units it has reported
    std::uint64_t done = 0;            // units it has finished, as last told
    bool final = false;
    std::uint64_t awaited = 0;  // state requests sent and not yet answered (each gets one state_tag reply)
  };

  // Notes a stop (the signal here, or another rank's), stops every rank, and gives up when they do
  // not all answer in time.
  void check_stop(sweep_job& own, scan_progress& progress) {
    if (!start_.checkpoint_path.empty() && interrupt_request::flag().load() && signal_ == 0) signal_ = caught_signal();
    if (signal_ != 0 && !stopping_) stop_all();
    if (stopping_ && steady::now() - stopped_at_ > stop_patience) give_up(own, progress);
  }

  // A state's bytes, received without blocking: a rank may stop in the middle of its send (held, or
  // stuck), and rank 0 must still see the stop and its bound meanwhile.
  std::vector<unsigned char> receive_state(const MPI_Status& status, sweep_job& own, scan_progress& progress) {
    int size = 0;
    MPI_Get_count(&status, MPI_BYTE, &size);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    MPI_Request request;
    MPI_Irecv(bytes.data(), size, MPI_BYTE, status.MPI_SOURCE, status.MPI_TAG, comm_, &request);
    for (;;) {
      int done = 0;
      MPI_Test(&request, &done, MPI_STATUS_IGNORE);
      if (done) return bytes;
      check_stop(own, progress);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  void serve_messages(sweep_job& own, scan_progress& progress) {
    for (;;) {
      int waiting = 0;
      MPI_Status status;
      MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, comm_, &waiting, &status);
      if (!waiting) return;
      rank_part& part = remote_[static_cast<std::size_t>(status.MPI_SOURCE)];
      switch (status.MPI_TAG) {
        case request_tag: {
          const std::vector<std::uint64_t> done = receive_words(status, comm_);
          if (!done.empty()) part.done = done.front();
          send_words(stopping_ ? std::vector<std::uint64_t>{} : dispenser_.take_share(consumers_), status.MPI_SOURCE,
                     units_tag, comm_);
          break;
        }
        case state_tag:
        case final_tag:
        case report_tag: {
          // The report's winners go into rank 0's table as they are read, not into a table of their
          // own; its units join rank 0's job's once they are all in.
          const sweep_state report = decoded(receive_state(status, own, progress),
                                             [&own](std::size_t k, double s, const grid_point& p) { own.share_winner(k, s, p); });
          own.add_finished(report.finished);
          part.reported += report.finished.count();
          part.done = std::max(part.done, part.reported);
          part.out_of_range = report.out_of_range;
          if (status.MPI_TAG == state_tag && part.awaited > 0) --part.awaited;
          part.final = part.final || status.MPI_TAG == final_tag;
          break;
        }
        case interrupt_tag: {
          const std::vector<std::uint64_t> signal = receive_words(status, comm_);
          if (signal_ == 0 && !signal.empty()) signal_ = static_cast<int>(signal.front());
          // Raised here too, so that rank 0's own job stops on the flag it polls.
          if (!interrupt_request::flag().load()) ::raise(signal_ != 0 ? signal_ : SIGUSR1);
          break;
        }
        default:
          throw std::runtime_error("unexpected message from rank " + std::to_string(status.MPI_SOURCE));
      }
    }
  }

  // Every rank's threads prune against the merged winners of all ranks from now on.
  void share(const sweep_state& state, sweep_job& own) {
    sweep_state winners_only(state.settings);
    winners_only.winners = state.winners;
    // Sent without blocking: a rank may be sending its own state to rank 0 at the same moment.
    finish_sends(false);
    auto bytes = std::make_shared<const std::vector<unsigned char>>(encode_checkpoint(winners_only));
    for (int r = 1; r < ranks_; ++r) {
      if (remote_[static_cast<std::size_t>(r)].final) continue;
      MPI_Request request;
      MPI_Isend(bytes->data(), static_cast<int>(bytes->size()), MPI_BYTE, r, winners_tag, comm_, &request);
      sends_.push_back({bytes, request});
    }
    own.share_winners(state.winners);
  }

  // Forgets the sends that have completed; with `all`, first waits for every one.
  void finish_sends(bool all) {
    std::vector<pending_send> open;
    for (pending_send& send : sends_) {
      int done = 0;
      if (all) {
        MPI_Wait(&send.request, MPI_STATUS_IGNORE);
        done = 1;
      } else {
        MPI_Test(&send.request, &done, MPI_STATUS_IGNORE);
      }
      if (!done) open.push_back(send);
    }
    sends_ = std::move(open);
  }

  // The ranks that have not sent their final state, as "1, 3".
  std::string silent_ranks() const {
    std::string list;
    for (int r = 1; r < ranks_; ++r) {
      if (remote_[static_cast<std::size_t>(r)].final) continue;
      if (!list.empty()) list += ", ";
      list += std::to_string(r);
    }
    return list;
  }

  // A rank lives but does not answer: rank 0's own state and the other ranks' latest reports still
  // make an exact checkpoint (each report is a snapshot of that rank's finished units, disjoint from
  // the others'), which is saved; then every rank is ended at once, since one blocked in a send
  // would keep the job from finishing.
  [[noreturn]] void give_up(sweep_job& own, scan_progress& progress) {
    own.wait_for(std::chrono::hours(1));
    progress.stopped();
    const sweep_state what = scan_state(own);
    const bool saved = save_checkpoint(start_, what, err_);
    report_line(err_, "rank " + silent_ranks() + " did not answer within " +
                          std::to_string(std::chrono::seconds(stop_patience).count()) + " s of the stop; " +
                          (saved ? "saved " + std::to_string(what.finished.count()) + " of " +
                                       counted(what.finished.size(), "unit") + " in " + start_.checkpoint_path +
                                       " and ending every rank"
                                 : "ending every rank"));
    MPI_Abort(comm_, saved ? stopped_status : 1);
    std::abort();
  }

  void stop_all() {
    stopping_ = true;
    stopped_at_ = steady::now();
    for (int r = 1; r < ranks_; ++r) {
      rank_part& part = remote_[static_cast<std::size_t>(r)];
      if (!part.final) send_words({stop_sweep}, r, command_tag, comm_);
    }
    round_open_ = false;
  }

  void open_round() {
    for (int r = 1; r < ranks_; ++r) {
      rank_part& part = remote_[static_cast<std::size_t>(r)];
      if (part.final) continue;
      ++part.awaited;
      send_words({send_state}, r, command_tag, comm_);
    }
    round_open_ = true;
  }

  bool round_answered() const {
    for (int r = 1; r < ranks_; ++r) {
      if (remote_[static_cast<std::size_t>(r)].awaited != 0) return false;
    }
    return true;
  }

  // Every rank has ended its sweep and answered every request (so none is still sending to rank 0).
  bool all_final() const {
    for (int r = 1; r < ranks_; ++r) {
      const rank_part& part = remote_[static_cast<std::size_t>(r)];
      if (!part.final || part.awaited != 0) return false;
    }
    return true;
  }

  // The scan's state: rank 0's job's (the start, its own units, every report's winners and units)
  // with every other rank's points outside the table as last reported. Each report is consistent
  // in itself, its winners were merged before its units joined the job's, and the ranks' units are
  // disjoint, so the whole is consistent too. With `last` (every thread of `own` stopped) the job's
  // table is moved out.
  sweep_state scan_state(sweep_job& own, bool last = false) {
    sweep_state state = last ? own.take_state() : own.state();
    for (int r = 1; r < ranks_; ++r) state.out_of_range += remote_[static_cast<std::size_t>(r)].out_of_range;
    return state;
  }

  // The bytes of the checkpoint of scan_state(own), encoded from the job's own table as its threads
  // go on rather than from a copy; `saved_units` is set to the state's finished units.
  std::vector<unsigned char> scan_state_bytes(sweep_job& own, std::uint64_t& saved_units) {
    return own.use_state([&](const sweep_settings& settings, const scan_part& part, const unit_set& finished,
                             std::uint64_t out_of_range, const winner_table& winners) {
      for (int r = 1; r < ranks_; ++r) out_of_range += remote_[static_cast<std::size_t>(r)].out_of_range;
      saved_units = finished.count();
      return encode_checkpoint(settings, part, finished, out_of_range, winners);
    });
  }

  void update_progress() {
    std::uint64_t total = start_.state.finished.count() + own_done_.load();
    for (int r = 1; r < ranks_; ++r) total += remote_[static_cast<std::size_t>(r)].done;
    shown_.store(total);
  }

  const scan_options& options_;
  scan_start& start_;  // its winners move into rank 0's job
  std::ostream& err_;
  MPI_Comm comm_;
  int ranks_;
  unit_set skipped_;  // the units not to hand out (and outside the scan's part, none is)
  unit_dispenser dispenser_;
  std::vector<rank_part> remote_;
  std::atomic<std::uint64_t> shown_, own_done_{0};
  std::uint64_t consumers_ = 1;
  bool stopping_ = false, round_open_ = false;
  std::optional<steady::duration> exchange_;
  std::vector<pending_send> sends_;
  steady::time_point stopped_at_;
  int signal_ = 0;
};

// A rank's report: the checkpoint bytes of its units since its last report, with its table and
// its count of points outside the table.
std::vector<unsigned char> encoded_report(const sweep_settings& settings, const scan_part& part, const unit_set& finished,
                                          std::uint64_t out_of_range, const winner_table& winners) {
  return encode_checkpoint(settings, part, finished, out_of_range, winners);
}

}  // namespace

void catch_stops(std::optional<interrupt_request>& stops, void (*also)()) {
  // The temporaries' handlers first, so that no later save or output puts them over the requests.
  catch_signals_for_temporaries();
  stops.emplace(std::initializer_list<int>{SIGINT, SIGTERM, SIGHUP, SIGUSR1}, also);
}

scan_outcome lead_scan(const scan_options& options, scan_start& start, std::ostream& err, MPI_Comm comm) {
  // Again, over the handlers opening the output put in place, now with the removal of the output's
  // temporaries in the handler itself: a stopped scan writes no output, and when a rank has died
  // mpirun's SIGKILL follows its SIGTERM a second later, while this rank may be held in an MPI call
  // to the dead one. A signal caught since main's handlers keeps the flag set.
  std::optional<interrupt_request> stops;
  if (!start.checkpoint_path.empty()) catch_stops(stops, remove_output_temporaries);
  std::vector<unsigned char> bytes = encode_checkpoint(start.state);
  broadcast_bytes(bytes, comm);
  scan_lead lead(options, start, err, comm);
  return lead.run();
}

void call_off_scan(MPI_Comm comm) {
  std::vector<unsigned char> none;
  broadcast_bytes(none, comm);
}

int follow_scan(const scan_options& options, MPI_Comm comm) {
  // Signals reach every rank (mpirun forwards them; main caught them from the start); rank 0 decides,
  // the others stop their sweep at once and send their state.
  const bool stoppable = checkpointing(options);
  std::vector<unsigned char> bytes;
  broadcast_bytes(bytes, comm);
  if (bytes.empty()) return 0;
  const sweep_state scan = decoded(bytes);
  const unsigned threads = threads_of(options);
  unit_queue queue;
  std::atomic<std::uint64_t> done{0};
  sweep_job job(rank_start(scan), threads, queue, &done, stoppable ? &interrupt_request::flag() : nullptr,
                seed_owner::another_job);
  std::size_t last_chunk = 0;  // size of the latest chunk: the next is asked for while as many are queued
  std::uint64_t report_at = report_runs;  // the runs at which to look at reporting unasked
  bool asked = false, closed = false, final_sent = false, interrupt_sent = false;
  for (;;) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(0, MPI_ANY_TAG, comm, &waiting, &status);
    if (waiting && status.MPI_TAG == units_tag) {
      const std::vector<std::uint64_t> units = receive_words(status, comm);
      asked = false;
      if (units.empty()) {
        closed = true;
        queue.close();
      } else if (!closed) {
        last_chunk = units.size();
        queue.push(units);
      }
      continue;
    }
    if (waiting && status.MPI_TAG == winners_tag) {
      job.share_winners(decoded(receive_bytes(status, comm)).winners);
      continue;
    }
    if (waiting && status.MPI_TAG == command_tag) {
      const std::vector<std::uint64_t> command = receive_words(status, comm);
      const std::uint64_t what = command.empty() ? 0 : command.front();
      if (what == end_scan) {
        answer_end(comm);
        break;
      }
      // Encoded from the job's own table as the threads go on, not from a copy of it.
      if (what == send_state) send_bytes(job.use_new_units(encoded_report), 0, state_tag, comm);
      if (what == stop_sweep) {
        // Rank 0 stops only checkpointed scans, whose stop signals this rank catches.
        if (stoppable && !interrupt_request::flag().load()) ::raise(SIGUSR1);
        closed = true;
        queue.close();
      }
      continue;
    }
    if (waiting) throw std::runtime_error("unexpected message from rank 0");
    if (stoppable && interrupt_request::flag().load() && !interrupt_sent) {
      send_words({static_cast<std::uint64_t>(caught_signal())}, 0, interrupt_tag, comm);
      interrupt_sent = true;
    }
    if (!closed && !asked && queue.size() <= std::max(16 * std::size_t{job.threads()}, last_chunk)) {
      send_words({done.load()}, 0, request_tag, comm);
      asked = true;
    }
    // The rank's units interleave with the other ranks' chunks, a run each, so the rank hands them
    // on to rank 0 once they make many, unasked, rather than keep a set that grows with the scan.
    if (!final_sent && job.finished_runs() >= report_at) {
      report_at = std::max<std::uint64_t>(report_runs, job.winner_count() * 36 / 16);
      if (job.finished_runs() >= report_at) {
        send_bytes(job.use_new_units(encoded_report), 0, report_tag, comm);
        report_at = report_runs;
      }
    }
    if (final_sent) {
      std::this_thread::sleep_for(poll_interval);
    } else if (job.wait_for(poll_interval)) {
      // The table itself, not a copy: a state asked for later carries the units alone, whose winners
      // rank 0 has merged already.
      send_bytes(encode_checkpoint(job.take_state()), 0, final_tag, comm);
      final_sent = true;
    }
  }
  return 0;
}

}  // namespace vpscan
