// Uses each installed library: one record (model), a scan (sweep) written as a listing (io), and a
// two-slot certified frontier (frontier).

#include <cstdio>
#include <iostream>

#include "frontier/frontier_search.hpp"
#include "io/listing.hpp"
#include "model/s_vp_tp.hpp"
#include "sweep/fast_sweep.hpp"

int main() {
  using namespace vpscan;
  const s_vp_tp record(0.0, 1.0, 0.5, 0.5, 0.5, false, moment_mode::strict);
  std::printf("s %.17g\n", record.s);
  std::fflush(stdout);
  const sweep_result scan = parallel_sweep(uniform_settings(6, 50, false), 2);
  if (!write_listing(std::cout, scan.table).empty()) return 1;
  frontier_settings settings;
  settings.slots = 2;
  settings.vp_high = 0.0834;
  settings.tolerance = 1e-3;
  const frontier_result frontier = search_frontier(settings);
  std::cout << "frontier " << frontier.slots.size() << (frontier.slots[0].lower <= frontier.slots[0].upper() ? " ok" : " bad")
            << '\n';
  return 0;
}
