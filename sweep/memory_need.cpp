#include "sweep/memory_need.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "sweep/available_threads.hpp"
#include "sweep/filled_pages.hpp"
#include "sweep/sweep_job.hpp"
#include "sweep/table_seed.hpp"
#include "sweep/unit_set.hpp"
#include "sweep/winner_table.hpp"

namespace vpscan {

namespace {

constexpr std::uint64_t page = 4096;
constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t limit_of(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
  return limit.rlim_cur;
}

// Resident bytes of an array of `count` entries of `size` bytes of which `used` are written, scattered.
std::uint64_t scattered(std::uint64_t count, std::uint64_t size, std::uint64_t used) {
  return std::min(count * size, used * std::max(size, page));
}

}  // namespace

std::uint64_t reachable_slots(const sweep_settings& settings) {
  const double lo = std::max(settings.vp_lo, -0.001), hi = std::min(settings.vp_hi, 0.085);
  if (!(lo <= hi)) return 0;
  const double scale = static_cast<double>(settings.slots - 1) / (settings.vp_hi - settings.vp_lo);
  const double span = std::ceil((hi - lo) * scale) + 2.0;
  return std::min<std::uint64_t>(settings.slots, static_cast<std::uint64_t>(std::min(span, 1e18)));
}

std::uint64_t table_memory(const sweep_settings& settings) {
  const std::uint64_t reach = reachable_slots(settings), winners = std::min(reach, grid_size(settings));
  // The table's word per chunk of slots, written in full below the size at which it is mapped and by
  // the page of the reached slots' words above it. A chunk of two winners or more has its chunk,
  // with its allocation's header and its points' (whose room exceeds them by half at most): at most
  // one per two winners, one per chunk of reached slots, and the sentinel's. A chunk of one winner
  // has its lone winner's entry in a store whose room follows the most entries it held: counted
  // for every chunk a winner may have been alone in (below 65536 slots, none).
  constexpr std::uint64_t chunk = best_s_view::chunk_slots;
  const std::uint64_t words = settings.slots / chunk + 1;
  const std::uint64_t word_bytes =
      words * sizeof(std::uintptr_t) < filled_pages::mapped_from ? words * sizeof(std::uintptr_t)
                                                                  : scattered(reach / chunk + 1, sizeof(std::uintptr_t), winners);
  const std::uint64_t reached_chunks = (reach + chunk - 1) / chunk + 1;
  const bool lone = settings.slots >= winner_table::lone_from;  // else a chunk per chunk of one winner too
  const std::uint64_t chunks = std::min(reached_chunks, lone ? winners / 2 : winners) + 1;
  const std::uint64_t lones = lone ? std::min(reached_chunks, winners) : 0;
  return word_bytes + chunks * (winner_table::chunk_bytes() + 32) + lones * winner_table::lone_bytes() +
         winners * sizeof(grid_point) * 3 / 2;
}

memory_amount scan_memory_need(const sweep_settings& settings, unsigned threads, bool resumed, bool checkpointed) {
  const std::uint64_t slots = settings.slots, reach = reachable_slots(settings);
  const std::uint64_t winners = std::min(reach, grid_size(settings));
  // The job's table (the start's, moved into it); a checkpoint is encoded from it, not from a copy.
  const std::uint64_t tables = 1;
  // The finished units (unit_set.hpp): runs of 16 bytes, one more for each unit finished out of
  // order, of which each thread holds at most its unflushed units and the one it sweeps, and for
  // each seed unit (swept first, table_seed.hpp); the start's set, the job's, a state's and the
  // source's copy; and the threads' lists of unflushed units.
  const std::uint64_t workers = std::max(threads, 1u);
  const std::uint64_t runs = 2 * (workers * (sweep_job::flush_at + 1) + seed_units(settings).size() + 1);
  const std::uint64_t sets = 4 * runs * sizeof(unit_set::run) + workers * sweep_job::flush_at * sizeof(std::uint64_t);
  // A checkpoint's bytes (36 per winner and the runs), written by a save or read by a resume (held
  // while they are decoded into the table).
  const std::uint64_t file = resumed || checkpointed ? winners * 36 + runs * sizeof(unit_set::run) : 0;
  memory_amount need;
  need.resident = tables * table_memory(settings) + sets + file;
  // A table maps its word per chunk of slots, and its chunks and points are allocated. Beside the tables
  // the program, and per thread its stack and its malloc arena (64 MiB reserved each), for the
  // threads the machine runs at once (beyond that the job starts threads only as far as the system
  // lets it).
  const std::uint64_t table_space = (slots / best_s_view::chunk_slots + 1) * sizeof(std::uintptr_t) + table_memory(settings);
  const std::uint64_t running = std::min(std::max(threads, 1u), available_threads());
  const std::uint64_t mib = std::uint64_t{1} << 20;
  need.address_space = tables * table_space + sets + file + 128 * mib + running * 72 * mib;
  return need;
}

memory_amount available_memory() {
  memory_amount available;
  // Private writable mappings count against the data limit too, mapped or not.
  available.address_space = std::min(limit_of(RLIMIT_AS), limit_of(RLIMIT_DATA));
  available.resident = available.address_space;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string name; meminfo >> name;) {
    std::uint64_t kib = 0;
    meminfo >> kib;
    if (name == "MemAvailable:") available.resident = std::min(available.resident, kib * 1024);
    meminfo.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return available;
}

}  // namespace vpscan
