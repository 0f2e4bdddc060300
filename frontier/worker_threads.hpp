#pragma once

// The frontier's way of spreading independent work over threads.

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace vpscan {

// Runs `work` on `count` threads at once, this one among them, and returns when all have ended. A
// thread the system refuses leaves the work to those it has (this one at least), so `work` must
// take its share from a common source until none is left.
template <class Work>
void run_on_threads(std::size_t count, const Work& work) {
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < count; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace vpscan
