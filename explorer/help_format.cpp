#include "explorer/help_format.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace vpscan {

namespace {

constexpr std::size_t min_width = 20, max_width = 1000, default_width = 80;

// Columns a UTF-8 text takes: its bytes that do not continue a character.
std::size_t columns_of(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The byte length of the first `columns` columns of `text`.
std::size_t bytes_of_columns(std::string_view text, std::size_t columns) {
  std::size_t at = 0;
  for (std::size_t seen = 0; at < text.size(); ++at) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == columns) break;
  }
  return at;
}

// Each line of `lines` after the first prefixed by `indent` spaces, all joined with newlines.
std::string indented(const std::vector<std::string>& lines, std::size_t first_indent, std::size_t indent) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += std::string(i == 0 ? first_indent : indent, ' ') + lines[i] + "\n";
  }
  return out;
}

// Every paragraph (newline-separated) of `text` wrapped to `width`, later lines indented by `indent`.
std::string wrapped_block(const std::string& text, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  for (bool first = true; first || !rest.empty(); first = false) {
    const std::size_t newline = rest.find('\n');
    const std::string_view paragraph = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    for (std::string& line : wrapped_lines(paragraph, width - indent)) lines.push_back(std::move(line));
  }
  return indented(lines, 0, indent);
}

}  // namespace

std::size_t help_width() {
  if (const char* columns = std::getenv("COLUMNS"); columns != nullptr) {
    std::size_t value = 0;
    const char* end = columns + std::strlen(columns);
    const auto [ptr, ec] = std::from_chars(columns, end, value);
    if (ec == std::errc() && ptr == end && ptr != columns && value >= min_width && value <= max_width) return value;
  }
  winsize size{};
  if (isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return std::clamp<std::size_t>(size.ws_col, min_width, max_width);
  }
  return default_width;
}

std::vector<std::string> wrapped_lines(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    std::string_view word = text.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at);
    at = space == std::string_view::npos ? text.size() : space + 1;
    if (word.empty()) continue;
    if (!line.empty() && columns_of(line) + 1 + columns_of(word) > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    while (columns_of(line) + columns_of(word) > width) {  // only a word alone on its line is cut
      const std::size_t cut = bytes_of_columns(word, width - columns_of(line));
      lines.push_back(line + std::string(word.substr(0, cut)));
      line.clear();
      word.remove_prefix(cut);
    }
    line += word;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

help_formatter::help_formatter(std::size_t width) : width_(std::max(width, min_width)) {
  // The left column takes up to 30 columns, and never more than two fifths of the width.
  column_width(std::min<std::size_t>(30, width_ * 2 / 5));
  label("REQUIRED", "(required)");
}

std::string help_formatter::entry(const std::string& name, const std::string& description) const {
  const std::string left = "  " + name;
  const std::size_t column = get_column_width();
  const std::vector<std::string> text = wrapped_lines(description, width_ - column);
  const std::string names = indented(wrapped_lines(name, width_ - 6), 2, 6);  // a long name: later lines deeper
  if (description.empty()) return names;
  if (columns_of(left) + 2 <= column)
    return left + std::string(column - columns_of(left), ' ') + indented(text, 0, column);
  return names + indented(text, column, column);
}

std::string help_formatter::make_option(const CLI::Option* option, bool is_positional) const {
  return entry(make_option_name(option, is_positional) + make_option_opts(option), make_option_desc(option));
}

std::string help_formatter::make_option_opts(const CLI::Option* option) const {
  // A positional is required unless the usage line shows it in brackets; saying so again is noise.
  if (option->get_positional()) return "";
  return CLI::Formatter::make_option_opts(option);
}

std::string help_formatter::make_subcommand(const CLI::App* command) const {
  return entry(command->get_display_name(true), command->get_description());
}

std::string help_formatter::make_description(const CLI::App* command) const {
  const std::string text = CLI::Formatter::make_description(command);
  return text.empty() ? text : wrapped_block(text.substr(0, text.size() - 1), width_, 0);
}

std::string help_formatter::make_usage(const CLI::App* command, std::string name) const {
  std::string text = CLI::Formatter::make_usage(command, std::move(name));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return wrapped_block(text, width_, 7);  // later lines under the text after "Usage: "
}

std::string help_formatter::make_footer(const CLI::App* command) const {
  const std::string footer = command->get_footer();
  return footer.empty() ? footer : wrapped_block(footer, width_, 0);
}

}  // namespace vpscan
