#pragma once

// vpexplore's --help layout: CLI11's sections, every line wrapped to a width.

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

// The width help is wrapped to: COLUMNS when it holds a number of 20 to 1000, else the width of the
// terminal on standard output, else (not a terminal) 80.
std::size_t help_width();

// `text` broken at spaces into lines of at most `width` columns; a word longer than that is cut.
std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width);

// CLI11's help with names in a left column, descriptions wrapped beside it, and no line wider than
// the width given.
class help_formatter : public CLI::Formatter {
 public:
  explicit help_formatter(std::size_t width);

  std::string make_option(const CLI::Option* option, bool is_positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_description(const CLI::App* command) const override;
  std::string make_usage(const CLI::App* command, std::string name) const override;
  std::string make_footer(const CLI::App* command) const override;

 private:
  // The left column `name` and its `description` beside it, as help lines.
  std::string entry(const std::string& name, const std::string& description) const;

  std::size_t width_;
};

}  // namespace vpscan
