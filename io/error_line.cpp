/*
 * Writes prefixed messages whose text goes through display_text, which escapes embedded newlines,
 * so each stays on one line.
 */
#include "io/error_line.hpp"

#include "io/display_text.hpp"

namespace vpscan {

void report_line(std::ostream& err, std::string_view message) {
  err << program_prefix << display_text(message) << '\n' << std::flush;
}

void report_warning(std::ostream& err, std::string_view message) {
  err << program_prefix << "warning: " << display_text(message) << '\n' << std::flush;
}

}  // namespace vpscan
