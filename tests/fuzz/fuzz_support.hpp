#pragma once

// What the fuzz targets share: bytes as an anonymous file, a failed property as an abort that
// libFuzzer reports with the input, and listing rows as a table the writers take.

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "io/listing_rows.hpp"
#include "model/record_fields.hpp"
#include "model/s_vp_tp.hpp"
#include "sweep/slot_table.hpp"

namespace vpscan::fuzz {

// Stops the run when a property fails: libFuzzer saves the input as a crash and the gate fails.
[[noreturn]] inline void property_failed(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) property_failed(what);
}

// A descriptor open on an anonymous in-memory file holding `bytes`, positioned at its start; no
// path is created. The caller closes it.
inline int memory_file(std::string_view bytes) {
  const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) property_failed("memfd_create");
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) property_failed("write to the in-memory file");
    at += static_cast<std::size_t>(n);
  }
  if (lseek(fd, 0, SEEK_SET) != 0) property_failed("lseek");
  return fd;
}

// Rows as bits, so that equality means the same doubles, -0 and 0 apart.
inline bool same_rows(const std::vector<listing_row>& x, const std::vector<listing_row>& y) {
  if (x.size() != y.size()) return false;
  for (std::size_t r = 0; r < x.size(); ++r) {
    if (x[r].slot != y[r].slot) return false;
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      if (std::bit_cast<std::uint64_t>(x[r].values[c]) != std::bit_cast<std::uint64_t>(y[r].values[c])) return false;
    }
  }
  return true;
}

// A table of `slots` slots holding `rows`: each row's record is a real record whose listed fields
// are then set to the row's values, so the writers print exactly those values.
inline slot_table table_of(const std::vector<listing_row>& rows, std::size_t slots) {
  slot_table table(slots);
  for (const listing_row& row : rows) {
    auto record = std::make_unique<s_vp_tp>(0.5, 0.25, 0.5, 0.5, 0.5, false, moment_mode::strict);
    for (std::size_t c = 0; c < listing_value_count; ++c) {
      const record_field& field = record_fields[listing_field_order[c]];
      if (field.scalar != nullptr) {
        (*record).*field.scalar = row.values[c];
      } else {
        ((*record).*field.pair)[field.component] = row.values[c];
      }
    }
    table.offer(row.slot, std::move(record));
  }
  return table;
}

}  // namespace vpscan::fuzz
