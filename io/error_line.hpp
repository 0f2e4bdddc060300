#pragma once

// The one-line error reports of vpexplore, with any text from outside shown escaped (display_text).

#include <ostream>
#include <string_view>

namespace vpscan {

// Writes "vpexplore: " + display_text(message) + newline to `err` and flushes: always exactly one line.
void report_line(std::ostream& err, std::string_view message);

}  // namespace vpscan
