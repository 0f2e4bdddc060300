// Writes the full-grid listing from the independent oracle record (tests/support/independent_model.hpp),
// with its own plain sweep, slot rule and listing, the outer steps split over threads and merged in
// sweep order; it shares no code with the engines. Used to check the committed listings:
// independent_listing direct|crossed [points] [threads]

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/independent_model.hpp"

namespace {

struct winner {
  bool held = false;
  oracle::record r{};
};

// The stretch i0 of the sweep into its own table: strictly smaller s replaces.
std::vector<winner> sweep_step(unsigned i0, unsigned n, bool crossed) {
  std::vector<winner> table(1000);
  const double last = static_cast<double>(n - 1);
  for (unsigned i1 = 0; i1 < n; ++i1)
    for (unsigned i2 = 0; i2 < n; ++i2)
      for (unsigned i3 = 0; i3 < n; ++i3)
        for (unsigned i4 = 0; i4 < n; ++i4) {
          const oracle::record r = oracle::evaluate(i0 / last, i1 / last, i2 / last, i3 / last, i4 / last, crossed);
          const int k = static_cast<int>(r.vp * 999.0 + 0.5);
          if (k < 0 || k >= 1000) continue;
          if (!table[static_cast<unsigned>(k)].held || r.s < table[static_cast<unsigned>(k)].r.s) {
            table[static_cast<unsigned>(k)] = {true, r};
          }
        }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const bool crossed = argc > 1 && std::string(argv[1]) == "crossed";
  const unsigned n = argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : 100u;
  const unsigned threads = argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : std::thread::hardware_concurrency();
  std::vector<std::vector<winner>> steps(n);
  unsigned next = 0;
  std::mutex lock;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < (threads ? threads : 1); ++t) {
    pool.emplace_back([&] {
      for (;;) {
        unsigned i0;
        {
          std::lock_guard guard(lock);
          if (next >= n) return;
          i0 = next++;
        }
        steps[i0] = sweep_step(i0, n, crossed);
      }
    });
  }
  for (std::thread& t : pool) t.join();
  std::vector<winner> table(1000);
  for (const auto& step : steps)
    for (unsigned k = 0; k < 1000; ++k)
      if (step[k].held && (!table[k].held || step[k].r.s < table[k].r.s)) table[k] = step[k];
  std::printf("# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n");
  for (unsigned k = 0; k < 1000; ++k) {
    if (!table[k].held) continue;
    const oracle::record& r = table[k].r;
    std::printf("%u\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\t%g\n", k, r.vp, r.s, r.a[0], r.a[1], r.b[0], r.b[1],
                r.beta[0], r.beta[1], r.gamma[0], r.gamma[1]);
  }
  return std::ferror(stdout) ? 1 : 0;
}
