// vpexplore: grid scans, single model points and frontier plots from the command line. Data on
// standard output, one-line errors on standard error; exit status 0, 1 after a failed write, 2 for a
// bad command line or a picture that could not be drawn.

#include <exception>
#include <iostream>
#include <type_traits>
#include <variant>

#include "explorer/cli.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/point_command.hpp"
#include "explorer/point_stream.hpp"
#include "explorer/scan_command.hpp"

int main(int argc, char** argv) try {
  const parsed_command command = parse_command_line(argc, argv);
  return std::visit(
      [](const auto& parsed) -> int {
        using T = std::decay_t<decltype(parsed)>;
        if constexpr (std::is_same_v<T, usage_error>) {
          std::cerr << "vpexplore: " << parsed.message << '\n' << parsed.help_hint << '\n' << std::flush;
          return 2;
        } else if constexpr (std::is_same_v<T, help_request>) {
          std::cout << parsed.text << std::flush;
          return std::cout ? 0 : 1;
        } else if constexpr (std::is_same_v<T, scan_options>) {
          return run_scan(parsed, std::cout, std::cerr);
        } else if constexpr (std::is_same_v<T, plot_request>) {
          return run_plot(parsed, std::cerr);
        } else {
          if (parsed.from_input) return run_point_stream(parsed, 0, "standard input", std::cout, std::cerr);
          return run_point(parsed, std::cout, std::cerr);
        }
      },
      command);
} catch (const std::exception& error) {  // out of memory, no thread: the stack unwinds, no partial file stays
  std::cerr << "vpexplore: " << error.what() << '\n' << std::flush;
  return 1;
}
