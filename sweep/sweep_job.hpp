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
#include <vector>

#include "sweep/grid.hpp"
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
  // Starts `threads` threads (at least 1; fewer when the per-thread tables would pass the budget of
  // table_budget_threads or the system refuses more threads; std::runtime_error when it refuses the
  // first). They first share out the seed units of the grid not finished in `start`, each into its
  // own table, then sweep the units `source` hands out, skipping seed units. Every thread prunes
  // against start.winners from the beginning. With seed_owner::this_job the seed units (those of
  // start.part, for a part of a scan) count as finished units of this job; otherwise they only
  // seed the tables, and another job of the same scan must own them. The job's state is `start`
  // plus the units it finishes, so `source` must not hand out units finished in `start`.
  // `units_done` (optional) counts finished units; when `cancel` becomes true the threads stop
  // within a row of their units, which stay unfinished. `source` and the counters must outlive the
  // job.
  sweep_job(const sweep_state& start, unsigned threads, unit_source& source,
            std::atomic<std::uint64_t>* units_done = nullptr, const std::atomic<bool>* cancel = nullptr,
            seed_owner seeds = seed_owner::this_job);
  // Waits for the threads (cancel or close the source first to end early).
  ~sweep_job();
  sweep_job(const sweep_job&) = delete;
  sweep_job& operator=(const sweep_job&) = delete;

  // Waits until every thread has stopped (no more units, or cancelled) or `timeout` has passed;
  // true when all have stopped.
  bool wait_for(std::chrono::milliseconds timeout);
  // The start state with every unit finished so far: finished set, merged winners and out-of-range
  // count agree exactly. Each thread is held between two units while its part is copied.
  sweep_state state();
  // Merges `winners` (real points of the same grid, from elsewhere) into every thread's table, so
  // that the threads prune against them too; the result does not change.
  void share_winners(const winner_table& winners);
  unsigned threads() const { return static_cast<unsigned>(parts_.size()); }

 private:
  struct part {
    std::mutex busy;  // held while the thread sweeps a unit
    winner_table winners;
    std::uint64_t out_of_range = 0;
    unit_set finished;  // the units this thread has swept (a bitmap: units / 8 bytes per thread)
    unsigned seeds_taken = 0;  // seeds_added_ when it last merged seeded_ into its table
    part(const winner_table& start, std::uint64_t units) : winners(start), finished(units) {}
  };
  void work(part& mine);
  void seed(part& mine, unit_kernel& kernel);
  void take_seeds(part& mine);
  void wait_while_paused();

  sweep_state accumulated_;  // start plus the finished units taken from the parts so far
  std::uint64_t start_out_of_range_;
  sweep_axes axes_;
  unit_source& source_;
  std::atomic<std::uint64_t>* units_done_;
  const std::atomic<bool>* cancel_;
  std::vector<std::unique_ptr<part>> parts_;
  // Seeding (see seed): the seed units in increasing order, whether they are this job's, the next
  // one to take, the winners of the seed units swept so far and how many threads have added theirs
  // (changed under seeding_, which is taken before any part's busy).
  std::vector<std::uint64_t> seeds_;
  bool owns_seeds_;
  std::vector<bool> owned_;  // per seed: this job's (seed_owner::this_job, and in start.part)
  std::atomic<std::size_t> next_seed_{0};
  std::mutex seeding_;
  winner_table seeded_;
  std::atomic<unsigned> seeds_added_{0};
  std::mutex control_;
  std::condition_variable changed_;
  bool paused_ = false;
  std::atomic<bool> pausing_{false};
  unsigned stopped_ = 0;
  std::vector<std::thread> pool_;
};

// Threads a sweep of `settings` may use, at most `threads`: the per-thread tables stay within 1 GiB
// (each as table_memory estimates it, memory_need.hpp), beyond which more threads on a scan of that
// many filled slots cost more memory than they save time (merging and listing dominate).
unsigned table_budget_threads(unsigned threads, const sweep_settings& settings);

}  // namespace vpscan
