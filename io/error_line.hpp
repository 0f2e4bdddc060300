#pragma once

// The one-line messages of vpexplore (and vpexplore-mpi), each beginning with the program's name,
// with any text from outside shown escaped (display_text).

#include <ostream>
#include <string_view>

namespace vpscan {

// What every message begins with.
inline constexpr std::string_view program_prefix = "vpexplore: ";

// Writes program_prefix + display_text(message) + newline to `err` and flushes: always exactly one line.
void report_line(std::ostream& err, std::string_view message);

// As report_line, for a warning: "vpexplore: warning: " + display_text(message).
void report_warning(std::ostream& err, std::string_view message);

}  // namespace vpscan
