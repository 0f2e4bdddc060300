#pragma once

// The padding of the kernels' input and output columns.

#include <cstddef>

namespace vpscan {

// Entries past its count that every column of a kernel holds (zero-filled for inputs): the kernels
// run whole vectors over count rounded up to a multiple of this, with no scalar tail, and the widest
// vector they are built for holds 16 lanes (16 floats of AVX-512).
inline constexpr std::size_t column_padding = 16;

}  // namespace vpscan
