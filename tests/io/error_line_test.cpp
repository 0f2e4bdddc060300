// Error lines: every message reaches the terminal as one line, escaped.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "io/error_line.hpp"

namespace vpscan {

namespace {

TEST(ReportLine, EveryMessageIsOneEscapedLine) {
  // Two literals are split after \x9B because a hex escape takes in every hex digit that follows,
  // here the 31 of "31m".
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"a.tsv:2: vp is not a number: '\x1b[2J'", "vpexplore: a.tsv:2: vp is not a number: '\\x1b[2J'\n"},
      {"cannot write 5\n.tsv: No such file or directory",
       "vpexplore: cannot write 5\\x0a.tsv: No such file or directory\n"},
      {"s is not a number: '\xff\xC2\x9B"
       "31m'",
       "vpexplore: s is not a number: '\\xff\\xc2\\x9b31m'\n"},
      {"caf\xC3\xA9.tsv: empty file, expected a listing",
       "vpexplore: caf\xC3\xA9.tsv: empty file, expected a listing\n"},
  };
  for (const auto& c : cases) {
    // A fresh stream for each message, so the comparison covers the whole output: prefix, escaped
    // text and the one newline at the end.
    std::ostringstream err;
    report_line(err, c.message);
    EXPECT_EQ(err.str(), c.shown);
  }
}

}  // namespace

}  // namespace vpscan
