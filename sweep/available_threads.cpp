/*
 * Counts the CPUs in the calling thread's affinity mask, turning to the standard library if that
 * query fails.
 */
#include "sweep/available_threads.hpp"

#include <sched.h>

#include <thread>

namespace vpscan {

unsigned available_threads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when the count is unknown.
  return hardware > 0 ? hardware : 1;
}

}  // namespace vpscan
