/*
 * Turns the program's outputs back into numbers and polls its checkpoint file while it runs. The
 * csv and json readers both reduce a row to a list of text fields and pass it to row_of, so the
 * two formats meet the same checks and give comparable rows. Malformed numbers or field counts
 * throw, whereas a missing or undecodable checkpoint is an ordinary empty result.
 */
#include "tests/support/explorer_support.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <variant>

#include "io/checkpoint.hpp"

namespace vpscan {

child_result vpexplore(const std::vector<std::string>& args, child_options options) {
  options.arguments = args;
  return run_child(VPEXPLORE_PATH, options);
}

namespace {

// The whole text must be consumed: "1.5x" stops at the x and throws. Empty text needs its own
// test, since strtod then leaves `end` on the terminator.
double number_of(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') throw std::runtime_error("not a number: '" + text + "'");
  return value;
}

scan_row row_of(const std::vector<std::string>& fields) {
  if (fields.size() != 11) throw std::runtime_error("a row needs 11 fields");
  scan_row row;
  // Read as an integer, because a double holds whole numbers exactly only up to 2^53.
  row.slot = std::stoull(fields[0]);
  for (std::size_t i = 1; i < fields.size(); ++i) row.values.push_back(number_of(fields[i]));
  return row;
}

}  // namespace

std::vector<scan_row> parse_csv(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::vector<scan_row> rows;
  // A blank line yields no fields, so row_of throws on it.
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    rows.push_back(row_of(fields));
  }
  return rows;
}

// Quoted values keep their quotes. In {"slot": 7, "vp": 0.5} the first name runs from index 2 to
// 5, its value starts at 9 and ends before the comma at 10. Names and values must not contain
// escaped quotes.
std::vector<std::pair<std::string, std::string>> parse_flat_json(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t at = 0;
  while ((at = text.find('"', at)) != std::string::npos) {
    const std::size_t name_end = text.find('"', at + 1);
    const std::string name = text.substr(at + 1, name_end - at - 1);
    std::size_t value_begin = text.find_first_not_of(" ", text.find(':', name_end) + 1);
    std::size_t value_end = value_begin;
    if (text[value_begin] == '"') {
      // One past the closing quote, or the next search would take that quote for the start of a
      // name.
      value_end = text.find('"', value_begin + 1) + 1;
    } else {
      value_end = text.find_first_of(",}\n", value_begin);
    }
    pairs.emplace_back(name, text.substr(value_begin, value_end - value_begin));
    at = value_end;
  }
  return pairs;
}

std::vector<scan_row> parse_json_rows(const std::string& text) {
  std::vector<scan_row> rows;
  // Without this key `at` is npos, the loop finds nothing and the result is empty.
  std::size_t at = text.find("\"rows\": [");
  while ((at = text.find('{', at)) != std::string::npos) {
    // The first closing brace ends the row, so rows must not nest objects.
    const std::size_t end = text.find('}', at);
    std::vector<std::string> fields;
    for (const auto& [name, value] : parse_flat_json(text.substr(at, end - at + 1))) fields.push_back(value);
    rows.push_back(row_of(fields));
    at = end;
  }
  return rows;
}

std::optional<sweep_state> checkpoint_at(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  const std::string text = read_file(path);
  auto decoded = decode_checkpoint(std::vector<unsigned char>(text.begin(), text.end()));
  if (!decoded.ok()) return std::nullopt;
  return std::move(*decoded);
}

bool wait_for_progress(const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // A checkpoint that is absent, does not decode or has no finished unit just means another try
    // 2 ms later.
    if (const auto state = checkpoint_at(path); state && state->finished.count() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace vpscan
