#include "sweep/sweep_job.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>

#include "sweep/scan_part.hpp"
#include "sweep/table_seed.hpp"
#include "sweep/unit_kernel.hpp"

namespace vpscan {

sweep_job::sweep_job(sweep_state start, unsigned threads, unit_source& source,
                     std::atomic<std::uint64_t>* units_done, const std::atomic<bool>* cancel, seed_owner seeds)
    : settings_(start.settings),
      scan_part_(start.part),
      finished_(start.finished),
      start_out_of_range_(start.out_of_range),
      axes_(start.settings),
      tree_(grid_tree::pays(start.settings) ? std::make_unique<grid_tree>(settings_, axes_) : nullptr),
      source_(source),
      units_done_(units_done),
      cancel_(cancel),
      winners_(std::move(start.winners)),
      owns_seeds_(seeds == seed_owner::this_job) {
  winners_.share_between_threads();
  const unsigned count = std::max(threads, 1u);
  // A job of one part of a scan owns the seed units of its part only; it sweeps the others too,
  // for its table, as a job that owns none does.
  for (const std::uint64_t unit : seed_units(start.settings)) {
    if (start.finished.contains(unit)) continue;
    seeds_.push_back(unit);
    owned_.push_back(owns_seeds_ && (start.part.whole() || part_of_unit(unit, start.part.count) == start.part.index));
  }
  for (unsigned t = 0; t < count; ++t) {
    parts_.push_back(std::make_unique<part>());
    parts_.back()->fresh.reserve(flush_at);
  }
  // A thread the system refuses (no memory for its stack, a process or address-space limit) leaves
  // the job on the threads it has: the result never depends on their number. The parts of threads
  // not started are dropped before any other member function can see them; the started threads hold
  // their part by pointer, never through parts_.
  pool_.reserve(count);
  for (unsigned t = 0; t < count; ++t) {
    part* mine = parts_[t].get();
    try {
      pool_.emplace_back([this, mine] { work(*mine); });
    } catch (const std::system_error& error) {
      if (pool_.empty()) throw std::runtime_error(std::string("cannot start a thread: ") + error.code().message());
      break;
    }
  }
  parts_.resize(pool_.size());
}

sweep_job::~sweep_job() {
  for (std::thread& thread : pool_) thread.join();
}

void sweep_job::wait_while_paused() {
  if (!pausing_.load(std::memory_order_relaxed)) return;
  std::unique_lock lock(control_);
  changed_.wait(lock, [this] { return !paused_; });
}

// The threads share the seed units out among themselves, so that seeding takes a fraction of its
// one-thread time. A seed unit is swept like any unit (its winners are offered out of sweep order,
// which the full order of winner_table::offer allows, and its count of points outside the table does
// not depend on the table: the filter passes every such block), so the owner of the seeds counts it
// as finished and nobody sweeps it again. The table is the threads' one, so every thread prunes
// against each seed's winners as soon as they are offered.
void sweep_job::seed(part& mine, unit_kernel& kernel) {
  std::uint64_t not_owned = 0;  // points outside the table of seed units another job counts
  for (;;) {
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) break;
    const std::size_t at = next_seed_.fetch_add(1, std::memory_order_relaxed);
    if (at >= seeds_.size()) break;
    {
      const std::lock_guard lock(mine.busy);
      if (!kernel.run(seeds_[at], winners_, owned_[at] ? mine.out_of_range : not_owned, cancel_)) break;
      if (owned_[at]) record(mine, seeds_[at]);
    }
    if (owned_[at] && units_done_) units_done_->fetch_add(1, std::memory_order_relaxed);
  }
}

void sweep_job::record(part& mine, std::uint64_t u) {
  mine.fresh.push_back(u);
  if (mine.fresh.size() < flush_at) return;
  const std::lock_guard lock(finished_lock_);
  for (const std::uint64_t unit : mine.fresh) finished_.insert(unit);
  mine.fresh.clear();
}

void sweep_job::work(part& mine) {
  unit_kernel kernel(settings_, axes_);
  seed(mine, kernel);
  kernel.use_tree(tree_.get());
  for (;;) {
    wait_while_paused();
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) break;
    const std::optional<std::uint64_t> unit = source_.next();
    if (!unit) break;
    if (std::binary_search(seeds_.begin(), seeds_.end(), *unit)) continue;  // swept while seeding
    if (cancel_ && cancel_->load(std::memory_order_relaxed)) break;  // the unit stays unfinished
    {
      const std::lock_guard lock(mine.busy);
      if (!kernel.run(*unit, winners_, mine.out_of_range, cancel_)) break;  // cancelled: stays unfinished
      record(mine, *unit);
    }
    if (units_done_) units_done_->fetch_add(1, std::memory_order_relaxed);
  }
  const std::lock_guard lock(control_);
  ++stopped_;
  changed_.notify_all();
}

bool sweep_job::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(control_);
  return changed_.wait_for(lock, timeout, [this] { return stopped_ == parts_.size(); });
}

std::pair<unit_set, std::uint64_t> sweep_job::finished_units(bool forget) {
  {
    const std::lock_guard lock(control_);
    paused_ = true;
    pausing_.store(true);
  }
  // Under every part's lock at once no unit is being finished: each part's count describes the
  // units it has flushed into finished_ and those still in its own list, and every point those
  // units offered is in the table already (offered before the lock was released). The threads wait
  // for at most the unit each is sweeping.
  std::vector<std::unique_lock<std::mutex>> held;
  held.reserve(parts_.size());
  for (const std::unique_ptr<part>& p : parts_) held.emplace_back(p->busy);
  std::uint64_t out_of_range = start_out_of_range_;
  std::unique_lock set_lock(finished_lock_);
  for (const std::unique_ptr<part>& p : parts_) {
    out_of_range += p->out_of_range;
    for (const std::uint64_t unit : p->fresh) finished_.insert(unit);
    p->fresh.clear();
  }
  unit_set finished = forget ? std::exchange(finished_, unit_set(finished_.size(), finished_.part())) : finished_;
  set_lock.unlock();
  held.clear();
  {
    const std::lock_guard lock(control_);
    paused_ = false;
    pausing_.store(false);
  }
  changed_.notify_all();
  return {std::move(finished), out_of_range};
}

sweep_state sweep_job::state() {
  auto [finished, out_of_range] = finished_units(false);
  // Copied after the counts: it holds at least the points of their units, and any more it holds
  // are real grid points offered since.
  return sweep_state(settings_, scan_part_, std::move(finished), winners_, out_of_range);
}

sweep_state sweep_job::take_state() {
  for (std::thread& thread : pool_) thread.join();
  pool_.clear();
  auto [finished, out_of_range] = finished_units(false);
  winners_.keep_to_one_thread();
  return sweep_state(settings_, scan_part_, std::move(finished), std::move(winners_), out_of_range);
}

void sweep_job::share_winners(const winner_table& winners) { winners_.merge(winners); }

void sweep_job::add_finished(const unit_set& units) {
  const std::lock_guard lock(finished_lock_);
  finished_.insert_all(units);
}

std::size_t sweep_job::finished_runs() {
  const std::lock_guard lock(finished_lock_);
  return finished_.runs().size();
}

}  // namespace vpscan
