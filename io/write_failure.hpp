#pragma once

// The reason a write to a stream failed, in the form of io/checked.hpp: the text of the errno the
// failed write left, since a std::ostream keeps only a failed state.

#include <ostream>
#include <string>

namespace vpscan {

// The strerror text of errno ("No space left on device"), or of EIO when nothing set errno: the
// writer clears errno before its first write, so a nonzero errno is the failed write's.
std::string write_failure_reason();

// Empty while `out` is good, else write_failure_reason().
std::string stream_failure(const std::ostream& out);

}  // namespace vpscan
