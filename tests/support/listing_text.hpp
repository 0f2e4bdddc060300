#pragma once

// A slot table's listing as text.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "io/listing.hpp"

namespace vpscan {

// What write_listing writes for `table`; the write must succeed.
inline std::string listing_text(const slot_table& table) {
  std::ostringstream out;
  EXPECT_EQ(write_listing(out, table), "");
  return out.str();
}

}  // namespace vpscan
