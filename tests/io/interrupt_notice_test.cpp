// The interrupt notice, in a child process: the line ends, then the earlier handler and the signal run.

#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "io/interrupt_notice.hpp"

namespace vpscan {

namespace {

// Ctrl-C during a scan: the notice ends the bar's line, then the earlier handler runs and the
// process still ends by the signal.
TEST(InterruptNotice, EndsTheLineThenTheEarlierHandlerAndTheSignalRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGINT, [](int s) {
          const char text[] = "earlier handler\n";
          (void)!::write(STDERR_FILENO, text, sizeof text - 1);
          std::signal(s, SIG_DFL);
          std::raise(s);
        });
        interrupt_notice notice(STDERR_FILENO, "\r\033[Kvpexplore: scan interrupted\n");
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "^\r\033\\[Kvpexplore: scan interrupted\nearlier handler\n$");
  EXPECT_EXIT(
      {
        interrupt_notice notice(STDERR_FILENO, "interrupted\n");
        std::raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "^interrupted\n$");
  // Once disarmed, a signal finds the handlers as they were.
  EXPECT_EXIT(
      {
        { interrupt_notice notice(STDERR_FILENO, "interrupted\n"); }
        std::raise(SIGINT);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGINT), "^$");
}

}  // namespace

}  // namespace vpscan
