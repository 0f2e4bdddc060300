// The stop request, in a child process: SIGINT, SIGTERM and SIGHUP each set the flag and leave the
// process running; a signal the process was started with ignored stays ignored; requests nest; a
// request's signals can be ignored for good, its end restoring nothing.

#include "io/interrupt.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <utility>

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

// Requests nest: the inner one's end brings back the outer one's handlers (and not its `also`), the
// outer one's end the default action.
TEST(InterruptRequest, NestedRequestsRestoreTheirOwnHandlers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::optional<interrupt_request> outer(std::in_place);
        { const interrupt_request inner({SIGINT, SIGTERM, SIGHUP}, [] { std::_Exit(5); }); }
        std::raise(SIGHUP);
        if (!interrupt_request::flag().load()) std::_Exit(4);
        outer.reset();
        std::raise(SIGTERM);
        std::_Exit(6);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

// Ignored for good: a signal after that neither sets the flag nor ends the process, before the
// request's end or after it (the default action never comes back).
TEST(InterruptRequest, SignalsIgnoredFromNowOnStayIgnoredAfterTheRequestEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::optional<interrupt_request> request(std::in_place);
        request->ignore_from_now_on();
        std::raise(SIGTERM);
        if (interrupt_request::flag().load()) std::_Exit(4);
        request.reset();
        std::raise(SIGTERM);
        std::raise(SIGHUP);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace

}  // namespace vpscan
