// Writes the full listing of the literal engine, its outer steps split over threads and merged in
// sweep order. Used to make and check the committed listings: reference_listing direct|crossed [points] [threads]

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/listing.hpp"
#include "sweep/reference_sweep.hpp"

int main(int argc, char** argv) {
  using namespace vpscan;
  const bool crossed = argc > 1 && std::string(argv[1]) == "crossed";
  const std::uint32_t points = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 100u;
  const sweep_settings settings = uniform_settings(points, 1000, crossed);
  const unsigned threads = argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : std::thread::hardware_concurrency();
  std::vector<sweep_result> parts;
  for (std::uint32_t i0 = 0; i0 < points; ++i0) parts.push_back(sweep_result{slot_table(0), 0});
  std::vector<std::thread> pool;
  unsigned next = 0;
  std::mutex lock;
  for (unsigned t = 0; t < std::max(threads, 1u); ++t) {
    pool.emplace_back([&] {
      for (;;) {
        std::uint32_t i0;
        {
          std::lock_guard guard(lock);
          if (next >= points) return;
          i0 = next++;
        }
        parts[i0] = reference_sweep(settings, i0, i0 + 1, nullptr);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  sweep_result all = std::move(parts[0]);
  for (std::uint32_t i0 = 1; i0 < points; ++i0) merge_later(all, std::move(parts[i0]));
  return write_listing(std::cout, all.table).empty() ? EXIT_SUCCESS : EXIT_FAILURE;
}
