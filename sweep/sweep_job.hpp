#pragma once

// A sweep running on its own threads while the caller does other work: the units come from a
// unit_source, and the caller can take a consistent snapshot of the state at any time (for a
// checkpoint) without stopping the sweep for longer than one unit per thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sweep/grid.hpp"
#include "sweep/grid_tree.hpp"
#include "sweep/sweep_axes.hpp"
#include "sweep/sweep_state.hpp"
#include "sweep/unit_schedule.hpp"
#include "sweep/unit_set.hpp"

namespace vpscan {

class unit_kernel;

// Which job of a scan sweeps the seed units (table_seed.hpp) as part of its work: exactly one.
enum class seed_owner { this_job, another_job };

class sweep_job {
 public:
  // The units a thread finishes go into the job's set a few at a time (flush_at), so that the
  // threads share one set of the scan's structure and its lock is taken once per flush_at units.
  static constexpr std::size_t flush_at = 64;

  // Starts `threads` threads (at least 1; fewer when the system refuses more threads;
  // std::runtime_error when it refuses the first). They share one winner table, a copy of
  // start.winners, so every thread prunes against every winner found so far. They first share out
  // the seed units of the grid not finished in `start`, then sweep the units `source` hands out,
  // skipping seed units. With seed_owner::this_job the seed units (those of start.part, for a part of
  // a scan) count as finished units of this job; otherwise they only seed the table, and another job
  // of the same scan must own them. The job's state is `start` plus the units it finishes, so
  // `source` must not hand out units finished in `start`. `units_done` (optional) counts finished
  // units; when `cancel` becomes true the threads stop within a row of their units, which stay
  // unfinished. `source` and the counters must outlive the job. An rvalue `start` (take_winners)
  // gives the job its table rather than a copy.
  sweep_job(sweep_state start, unsigned threads, unit_source& source,
            std::atomic<std::uint64_t>* units_done = nullptr, const std::atomic<bool>* cancel = nullptr,
            seed_owner seeds = seed_owner::this_job);
  // Waits for the threads (cancel or close the source first to end early).
  ~sweep_job();
  sweep_job(const sweep_job&) = delete;
  sweep_job& operator=(const sweep_job&) = delete;

  // Waits until every thread has stopped (no more units, or cancelled) or `timeout` has passed;
  // true when all have stopped.
  bool wait_for(std::chrono::milliseconds timeout);
  // The start state with every unit finished so far: finished set, winners and out-of-range count
  // agree exactly (the winners may hold more real points of the grid). Each thread is held between
  // two units while its counts are read; the table is copied while they run.
  sweep_state state();
  // What state() gives, handed to `use` in its parts (settings, part, finished units, out-of-range
  // count) with the job's own table instead of a copy, which `use` may read while the threads offer
  // into it by winner_table::for_each_winner (under its chunks' locks); returns what `use` does.
  template <class F>
  auto use_state(F&& use) {
    const auto [finished, out_of_range] = finished_units(false);
    return use(settings_, scan_part_, finished, out_of_range, static_cast<const winner_table&>(winners_));
  }
  // The same with the finished units since the last call (since the start the first time), which
  // the job then forgets: its out-of-range count is still every unit's. A caller that hands each
  // such set on to a job that adds them (add_finished) keeps this job's set to the units of one
  // report, however scattered the units it is given. From the first call on, state() and
  // take_state() give the units since the last call too.
  template <class F>
  auto use_new_units(F&& use) {
    const auto [finished, out_of_range] = finished_units(true);
    return use(settings_, scan_part_, finished, out_of_range, static_cast<const winner_table&>(winners_));
  }
  // Adds `units`, finished by another job of the same scan and part, to this job's finished units:
  // their winners must be in this job's table already (share_winner), and their points outside the
  // table are the caller's to count.
  void add_finished(const unit_set& units);
  // How many runs the job's finished units form (unit_set.hpp), a measure of the set's memory.
  std::size_t finished_runs();
  // How many slots of the threads' table hold a winner (as they offer into it: a lower bound).
  std::uint64_t winner_count() const { return winners_.count(); }
  // Waits for every thread to stop, then hands over the final state, the job's table moved into it
  // rather than copied. After it, state() gives the finished units with an empty table (of no
  // slots), and share_winners does nothing.
  sweep_state take_state();
  // Merges `winners` (real points of the same grid, from elsewhere) into the threads' table, so
  // that they prune against them too; the result does not change.
  void share_winners(const winner_table& winners);
  // The same for one winner, slot k's point p of s.
  void share_winner(std::size_t k, double s, const grid_point& p) {
    if (k < winners_.size()) winners_.offer(k, s, p);
  }
  unsigned threads() const { return static_cast<unsigned>(parts_.size()); }

 private:
  struct part {
    std::mutex busy;  // held while the thread sweeps a unit and records it
    std::uint64_t out_of_range = 0;  // of every unit this thread has finished
    std::vector<std::uint64_t> fresh;  // units it has finished not yet in the job's set
  };
  void work(part& mine);
  // Records unit u as finished by `mine` (whose busy lock the caller holds).
  void record(part& mine, std::uint64_t u);
  void seed(part& mine, unit_kernel& kernel);
  void wait_while_paused();
  // The units finished so far (since the last call that forgot them) and the points outside the
  // table of every unit finished; with `forget` the job's set is emptied.
  std::pair<unit_set, std::uint64_t> finished_units(bool forget);

  const sweep_settings settings_;
  const scan_part scan_part_;
  std::mutex finished_lock_;  // guards finished_
  unit_set finished_;  // start's finished units plus those the threads have flushed so far
  std::uint64_t start_out_of_range_;
  sweep_axes axes_;
  std::unique_ptr<grid_tree> tree_;  // the plans the threads share after seeding, where the tree pays
  unit_source& source_;
  std::atomic<std::uint64_t>* units_done_;
  const std::atomic<bool>* cancel_;
  winner_table winners_;  // shared by the threads
  std::vector<std::unique_ptr<part>> parts_;
  // Seeding (see seed): the seed units in increasing order, whether they are this job's, the next
  // one to take.
  std::vector<std::uint64_t> seeds_;
  bool owns_seeds_;
  std::vector<bool> owned_;  // per seed: this job's (seed_owner::this_job, and in start.part)
  std::atomic<std::size_t> next_seed_{0};
  std::mutex control_;
  std::condition_variable changed_;
  bool paused_ = false;
  std::atomic<bool> pausing_{false};
  unsigned stopped_ = 0;
  std::vector<std::thread> pool_;
};

}  // namespace vpscan
