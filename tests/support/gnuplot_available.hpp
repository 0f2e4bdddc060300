#pragma once

// Skips a picture test where gnuplot cannot be run (the README's set-up installs it).

#include <gtest/gtest.h>

#include <cstddef>

#include "explorer/child_process.hpp"

namespace vpscan {

inline bool have_gnuplot() {
  const child_outcome outcome = run_filter({"gnuplot", "--version"}, "", [](const char*, std::size_t) {});
  return outcome.spawn_error == 0 && outcome.exit_status == 0;
}

#define REQUIRE_GNUPLOT()                         \
  do {                                            \
    if (!have_gnuplot()) {                        \
      GTEST_SKIP() << "gnuplot is not installed"; \
    }                                             \
  } while (false)

}  // namespace vpscan
