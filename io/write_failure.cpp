/*
 * Turns the errno left by a failed write into a reason, falling back on EIO.
 */
#include "io/write_failure.hpp"

#include <cerrno>
#include <cstring>

namespace vpscan {

std::string write_failure_reason() { return std::strerror(errno != 0 ? errno : EIO); }

std::string stream_failure(const std::ostream& out) { return out ? std::string() : write_failure_reason(); }

}  // namespace vpscan
