// The reason every listing writer gives for a failed write (io/write_failure.hpp): the text of the
// failing write's errno, "Input/output error" when it set none, and nothing when all is written.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "io/export_csv.hpp"
#include "io/export_json.hpp"
#include "io/frontier_listing.hpp"
#include "io/listing.hpp"
#include "io/scan_listing.hpp"
#include "sweep/reference_sweep.hpp"
#include "tests/support/failing_buffer.hpp"

namespace vpscan {

namespace {

using writer = std::function<std::string(std::ostream&)>;

// The name only labels a failed check; write puts one listing on the given stream and returns the
// reason for a failure, empty on success.
struct named_writer {
  const char* name;
  writer write;
};

// The writers keep references to all four arguments, which must outlive the returned vector. It
// holds nine: three fixed ones and two for each of the three formats.
std::vector<named_writer> every_writer(const sweep_settings& scan, const sweep_result& swept,
                                       const frontier_settings& search, const frontier_result& found) {
  std::vector<named_writer> writers = {
      {"write_listing", [&](std::ostream& out) { return write_listing(out, swept.table); }},
      {"export_csv", [&](std::ostream& out) { return export_csv(out, swept); }},
      {"export_json", [&](std::ostream& out) { return export_json(out, scan, swept); }},
  };
  for (const listing_format format : {listing_format::tsv, listing_format::csv, listing_format::json}) {
    // The format is captured by value because the loop variable is gone by the time the writer
    // runs.
    writers.push_back({"write_scan_listing", [&, format](std::ostream& out) {
                         return write_scan_listing(out, format, scan, swept);
                       }});
    writers.push_back({"write_frontier_listing", [&, format](std::ostream& out) {
                         return write_frontier_listing(out, format, search, found);
                       }});
  }
  return writers;
}

TEST(WriteFailure, EveryWriterGivesTheFailedWritesReasonOrNothing) {
  const sweep_settings scan = uniform_settings(3, 50);
  const sweep_result swept = reference_sweep(scan, nullptr);
  frontier_settings search;
  search.slots = 2;
  // A result built by hand, without a search: two slots to match search.slots, the second marked
  // empty.
  frontier_result found;
  found.slots.resize(2);
  found.slots[1].slot = 1;
  found.slots[1].status = slot_status::empty;

  // The buffer takes capacity bytes and then fails with errno set to error; 0 leaves errno alone.
  struct failure_case {
    std::size_t capacity;
    int error;
    const char* reason;
  };
  // Capacity 0 fails on the first byte, 40 partway through a listing. The last case follows EPIPE,
  // so a stale errno reported as the reason would show here.
  const failure_case failures[] = {
      {0, ENOSPC, "No space left on device"},
      {40, ENOSPC, "No space left on device"},
      {40, EPIPE, "Broken pipe"},
      {40, 0, "Input/output error"},  // a failure that leaves errno unset
  };
  for (const named_writer& w : every_writer(scan, swept, search, found)) {
    SCOPED_TRACE(w.name);
    // The full text from an unhindered run is the reference for the cut-off ones below.
    std::ostringstream whole;
    EXPECT_EQ(w.write(whole), "");
    // A listing of 40 bytes or fewer would fit the buffer, and the capacity 40 cases would never
    // fail.
    ASSERT_GT(whole.str().size(), 40u);
    for (const failure_case& f : failures) {
      SCOPED_TRACE(testing::Message() << "capacity " << f.capacity << ", errno " << f.error);
      failing_buffer buffer(f.capacity, f.error);
      std::ostream out(&buffer);
      EXPECT_EQ(w.write(out), f.reason);
      // What got through before the failure must be an exact prefix of the full text.
      EXPECT_EQ(buffer.written(), whole.str().substr(0, f.capacity));
    }
    // Exactly enough room: one byte more than the reference text would fail with ENOSPC.
    failing_buffer roomy(whole.str().size(), ENOSPC);
    std::ostream out(&roomy);
    EXPECT_EQ(w.write(out), "");
    EXPECT_EQ(roomy.written(), whole.str());
  }
}

}  // namespace

}  // namespace vpscan
