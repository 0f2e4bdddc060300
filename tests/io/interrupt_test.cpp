// The stop request, in a child process: SIGINT, SIGTERM and SIGHUP each set the flag and leave the
// process running; a signal the process was started with ignored stays ignored.

#include "io/interrupt.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace vpscan {

namespace {

TEST(InterruptRequest, EachDefaultSignalSetsTheFlagAndAnIgnoredOneStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(s);
    EXPECT_EXIT(
        {
          const interrupt_request request;
          std::raise(s);
          std::_Exit(interrupt_request::flag().load() && caught_signal() == s ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EXIT(
        {
          std::signal(s, SIG_IGN);
          const interrupt_request request;
          std::raise(s);
          std::_Exit(interrupt_request::flag().load() ? 4 : 3);
        },
        ::testing::ExitedWithCode(3), "");
  }
}

}  // namespace

}  // namespace vpscan
