/*
 * Sends each kind of parsed command line to the code that runs it and hands back that code's exit
 * status. The choice is made at compile time per alternative of the variant, by one generic
 * visitor. Scan and frontier go through callables, so that an executable can put its own engine
 * behind them; the shorter overload fills in the local frontier.
 */
#include "explorer/run_command.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "explorer/frontier_command.hpp"
#include "explorer/merge_command.hpp"
#include "explorer/plot_command.hpp"
#include "explorer/point_command.hpp"
#include "explorer/point_stream.hpp"
#include "io/error_line.hpp"

namespace vpscan {

namespace {

// Writes all of `text` to standard output. Empty on success, else the reason the write that failed gives.
std::string write_standard_output(std::string_view text) {
  // A write may take only part of the text: if 4 of 10 bytes go out, the loop comes round with the
  // other 6. A call broken by a signal is repeated, and a return of 0, which sets no errno, is
  // reported as EIO so that the loop cannot spin.
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::strerror(n < 0 ? errno : EIO);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

int run_command(const parsed_command& command, const std::function<int(const scan_options&)>& scan) {
  return run_command(command, scan,
                     [](const frontier_options& options) { return run_frontier(options, std::cout, std::cerr); });
}

int run_command(const parsed_command& command, const std::function<int(const scan_options&)>& scan,
                const std::function<int(const frontier_options&)>& frontier) {
  return std::visit(
      [&scan, &frontier](const auto& parsed) -> int {
        using T = std::decay_t<decltype(parsed)>;
        if constexpr (std::is_same_v<T, usage_error>) {
          report_line(std::cerr, parsed.message);
          std::cerr << parsed.help_hint << '\n' << std::flush;
          return 2;
        } else if constexpr (std::is_same_v<T, help_request>) {
          // Written straight to the descriptor, past std::cout's buffer, so that a full disk or
          // closed pipe shows here and becomes status 1.
          if (const std::string error = write_standard_output(parsed.text); !error.empty()) {
            report_line(std::cerr, "write error: " + error);
            return 1;
          }
          return 0;
        } else if constexpr (std::is_same_v<T, scan_options>) {
          return scan(parsed);
        } else if constexpr (std::is_same_v<T, plot_request>) {
          return run_plot(parsed, std::cerr);
        } else if constexpr (std::is_same_v<T, merge_options>) {
          return run_merge(parsed, std::cout, std::cerr);
        } else if constexpr (std::is_same_v<T, frontier_options>) {
          return frontier(parsed);
        } else {
          // The last branch takes whatever alternative is not named above, so a new one needs its
          // own branch before this.
          if (parsed.from_input) return run_point_stream(parsed, 0, "standard input", std::cout, std::cerr);
          return run_point(parsed, std::cout, std::cerr);
        }
      },
      command);
}

}  // namespace vpscan
