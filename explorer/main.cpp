// vpexplore: grid scans, single model points and frontier plots from the command line. Data on
// standard output, one-line errors on standard error; exit status 0, 1 after a failed write, 2 for a
// bad command line, a listing that cannot be read or a picture that could not be drawn.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>
#include <type_traits>
#include <variant>

#include "explorer/cli.hpp"
#include "explorer/frontier_command.hpp"
#include "explorer/interrupt.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/point_command.hpp"
#include "explorer/display_text.hpp"
#include "explorer/error_line.hpp"
#include "explorer/point_stream.hpp"
#include "explorer/scan_command.hpp"

namespace {

// Writes all of `text` to standard output. Returns 0, or the errno of the write that failed.
int write_standard_output(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  const parsed_command command = parse_command_line(argc, argv);
  return std::visit(
      [](const auto& parsed) -> int {
        using T = std::decay_t<decltype(parsed)>;
        if constexpr (std::is_same_v<T, usage_error>) {
          std::cerr << "vpexplore: " << display_text(parsed.message) << '\n' << parsed.help_hint << '\n' << std::flush;
          return 2;
        } else if constexpr (std::is_same_v<T, help_request>) {
          if (const int error = write_standard_output(parsed.text); error != 0) {
            report_line(std::cerr, std::string("write error: ") + std::strerror(error));
            return 1;
          }
          return 0;
        } else if constexpr (std::is_same_v<T, scan_options>) {
          const int status = run_scan(parsed, std::cout, std::cerr);
          end_by_caught_signal();  // a checkpointed scan stopped by SIGINT or SIGTERM, its checkpoint saved
          return status;
        } else if constexpr (std::is_same_v<T, plot_request>) {
          return run_plot(parsed, std::cerr);
        } else if constexpr (std::is_same_v<T, frontier_options>) {
          return run_frontier(parsed, std::cout, std::cerr);
        } else {
          if (parsed.from_input) return run_point_stream(parsed, 0, "standard input", std::cout, std::cerr);
          return run_point(parsed, std::cout, std::cerr);
        }
      },
      command);
} catch (const std::exception& error) {  // out of memory, no thread: the stack unwinds, no partial file stays
  report_line(std::cerr, error.what());
  return 1;
}
