/*
 * Turns the text of a listing into the points of a curve and, for JSON, the phrases that describe
 * its scan. read_listing sets the title and loads the bytes, parse_listing picks the tsv or the
 * JSON parser by the first non-blank character, and both parsers append to the curve they are
 * handed. Failure travels up as a returned string, empty for success. Points are added as rows are
 * accepted, so after an error the curve may hold the rows before the bad one.
 */
#include "explorer/listing_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "driver/listing.hpp"
#include "explorer/json_value.hpp"

namespace {

// In the order of the tsv columns: parse_row names a refused field by its position here and relies
// on slot, vp and s being the first three.
constexpr const char* column_names[] = {"slot", "vp",     "s",      "a_0",     "a_1",    "b_0",
                                        "b_1",  "beta_0", "beta_1", "gamma_0", "gamma_1"};
constexpr std::size_t column_count = std::size(column_names);

std::string at_line(const std::string& name, std::size_t line, const std::string& reason) {
  return name + ":" + std::to_string(line) + ": " + reason;
}

std::string quoted(std::string_view field) {
  std::string out;
  out.reserve(field.size() + 2);
  out.push_back('\'');
  out.append(field);
  out.push_back('\'');
  return out;
}

// The number must fill the field: from_chars stops at the first character it cannot use, so "1.5x"
// is refused, as are a leading space or plus sign and an overflowing "1e999". It does accept "inf"
// and "nan", which parse_row sorts out afterwards for vp and s.
bool whole_double(std::string_view field, double& out) {
  const auto result = std::from_chars(field.data(), field.data() + field.size(), out);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() && !field.empty();
}

// A check alone: the value is dropped and parse_row reads the field again. "-1" is refused, and so
// is 18446744073709551616, one past the 64-bit range.
bool whole_unsigned(std::string_view field) {
  std::uint64_t value = 0;
  const auto result = std::from_chars(field.data(), field.data() + field.size(), value);
  return result.ec == std::errc() && result.ptr == field.data() + field.size() && !field.empty();
}

// One tsv row into `point`; the reason it is refused, or empty.
std::string parse_row(std::string_view line, curve_point& point) {
  std::vector<std::string_view> fields;
  // Empty fields count: a trailing tab adds one, and an empty line is a single empty field, so
  // both fail the count below.
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != column_count) {
    return "expected " + std::to_string(column_count) + " tab-separated fields, found " + std::to_string(fields.size());
  }
  if (!whole_unsigned(fields[0])) return "slot is not an unsigned integer: " + quoted(fields[0]);
  double values[column_count] = {};
  for (std::size_t i = 1; i < column_count; ++i) {
    if (!whole_double(fields[i], values[i])) {
      return std::string(column_names[i]) + " is not a number: " + quoted(fields[i]);
    }
  }
  // Indices 1 and 2 are vp and s, the two values a point keeps. The later columns must parse but
  // may be inf or nan, since nothing from them reaches the curve.
  for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
    if (!std::isfinite(values[i])) return std::string(column_names[i]) + " is not finite: " + quoted(fields[i]);
  }
  std::size_t slot = 0;
  std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), slot);
  point = {slot, values[1], values[2]};
  return {};
}

std::string parse_tsv(std::string_view text, const std::string& name, curve& out) {
  std::size_t line_number = 0;
  // A final newline is optional, because after it start equals the size and the loop stops without
  // counting another line. A blank line further up does reach parse_row and is refused for its
  // field count.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    if (line_number == 1) {
      if (line != listing_header)
        return at_line(name, 1, "expected the listing header '" + std::string(listing_header) + "'");
      continue;
    }
    curve_point point;
    if (std::string reason = parse_row(line, point); !reason.empty()) return at_line(name, line_number, reason);
    out.points.push_back(point);
  }
  if (line_number == 0) return name + ": empty file, expected a listing";
  return {};
}

// The scan of a JSON listing with "axes": every axis {"lo", "hi", "count"} (0 <= lo <= hi <= 1, a
// whole count of at least 1, lo == hi for one value), "vp_range" {"lo", "hi"} with lo < hi (absent:
// 0:1), and "slots", "pairing", "moment" when present with their types. The reason it is refused, or empty.
std::string zoomed_description(const json_value& root, const std::string& name, curve& out) {
  sweep_settings settings;
  // Not tested for null: the caller comes here only after finding "axes" in the same root.
  const json_value* axes = root.find("axes");
  if (axes->type != json_value::kind::object) return at_line(name, axes->line, "\"axes\" is not an object");
  const auto number_in = [](const json_value* v, double lo, double hi) {
    return v != nullptr && v->type == json_value::kind::number && v->number >= lo && v->number <= hi;
  };
  for (std::size_t a = 0; a < axis_count; ++a) {
    const json_value* axis = axes->find(axis_names[a]);
    const std::string what = std::string("axis \"") + axis_names[a] + "\"";
    if (axis == nullptr || axis->type != json_value::kind::object)
      return at_line(name, axes->line, what + " is missing or not an object");
    const json_value *lo = axis->find("lo"), *hi = axis->find("hi"), *count = axis->find("count");
    // The order matters: lo->number may serve as the lower limit for hi only once the first test
    // has shown that lo is a number.
    if (!number_in(lo, 0.0, 1.0) || !number_in(hi, lo->number, 1.0)) {
      return at_line(name, axis->line, what + ": expected 0 <= lo <= hi <= 1");
    }
    // The upper limit is the largest 32-bit value, which keeps the cast below in range. The last
    // test compares two truths: 0.2 to 0.2 with count 1 passes, while 0 to 1 with count 1 and 0.2
    // to 0.2 with count 5 are refused, as one side holds and the other does not.
    if (!number_in(count, 1.0, 4294967295.0) || count->number != std::floor(count->number) ||
        (count->number == 1.0) != (lo->number == hi->number)) {
      return at_line(name, axis->line, what + ": expected a whole count, 1 exactly when lo == hi");
    }
    settings.axes[a] = {lo->number, hi->number, static_cast<std::uint32_t>(count->number)};
  }
  if (const json_value* window = root.find("vp_range")) {
    const json_value *lo = window->find("lo"), *hi = window->find("hi");
    if (!number_in(lo, -1.0, 1.0) || !number_in(hi, -1.0, 1.0) || !(lo->number < hi->number)) {
      return at_line(name, window->line, "\"vp_range\": expected numbers lo < hi");
    }
    settings.vp_lo = lo->number, settings.vp_hi = hi->number;
  }
  const json_value* slots = root.find("slots");
  const json_value* pairing = root.find("pairing");
  const json_value* moment = root.find("moment");
  // Unlike the axes, these three raise no error when absent or of another type: slots keeps the
  // default of sweep_settings, a pairing other than "crossed" counts as not crossed, and a moment
  // other than "accurate" as strict.
  if (number_in(slots, 1.0, 1e18)) settings.slots = static_cast<std::size_t>(slots->number);
  settings.crossed = pairing != nullptr && pairing->type == json_value::kind::string && pairing->text == "crossed";
  settings.moment = moment != nullptr && moment->type == json_value::kind::string && moment->text == "accurate"
                        ? moment_mode::accurate
                        : moment_mode::strict;
  out.scan = scan_description(settings);
  return {};
}

std::string parse_json_listing(std::string_view text, const std::string& name, curve& out) {
  json_value root;
  if (const json_error error = parse_json(text, root); error.line != 0) return at_line(name, error.line, error.reason);
  if (root.type != json_value::kind::object) return at_line(name, root.line, "expected a JSON object");
  const json_value* rows = root.find("rows");
  if (rows == nullptr) return at_line(name, root.line, "no \"rows\" in the JSON object");
  if (rows->type != json_value::kind::array) return at_line(name, rows->line, "\"rows\" is not an array");
  for (const json_value& row : rows->items) {
    if (row.type != json_value::kind::object) return at_line(name, row.line, "a row is not an object");
    double values[2] = {};
    const char* keys[2] = {"vp", "s"};
    for (int i = 0; i < 2; ++i) {
      const json_value* field = row.find(keys[i]);
      if (field == nullptr) return at_line(name, row.line, std::string("row has no \"") + keys[i] + "\"");
      if (field->type != json_value::kind::number) {
        return at_line(name, field->line, std::string("\"") + keys[i] + "\" is not a number");
      }
      values[i] = field->number;
    }
    const json_value* slot = row.find("slot");
    // The slot is optional: missing, negative, fractional or not a number, it becomes 0 and the
    // row is still taken. Below 1e15 a double holds whole numbers exactly, so 7 stays 7, while 7.5
    // gives 0.
    const bool whole = slot != nullptr && slot->type == json_value::kind::number && slot->number >= 0 &&
                       slot->number < 1e15 && slot->number == std::floor(slot->number);
    out.points.push_back({whole ? static_cast<std::size_t>(slot->number) : 0, values[0], values[1]});
  }
  // A zoomed scan's "axes" and "vp_range" describe it in full, with "slots", "pairing" and "moment".
  if (root.find("axes") != nullptr) return zoomed_description(root, name, out);
  // The scan is described by whichever of its fields are present with the expected type.
  const json_value* points = root.find("points");
  const json_value* slots = root.find("slots");
  const json_value* pairing = root.find("pairing");
  if (points != nullptr && points->type == json_value::kind::number) out.scan.push_back(points_phrase(points->number));
  if (slots != nullptr && slots->type == json_value::kind::number) out.scan.push_back(slots_phrase(slots->number));
  if (pairing != nullptr && pairing->type == json_value::kind::string)
    out.scan.push_back(pairing_phrase(pairing->text));
  const json_value* moment = root.find("moment");
  // Strict moments go unmentioned here; figure_of in explorer/plot_command.cpp adds them to a
  // label when the curves drawn together differ in their moments.
  if (moment != nullptr && moment->type == json_value::kind::string && moment->text != "strict") {
    out.scan.push_back(moment_phrase(moment->text));
  }
  return {};
}

std::string base_name(const std::string& path) {
  // Trailing slashes go first, so "runs/a/" gives "a" and not an empty name; a path of slashes
  // alone stays "/".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
}

// The whole content of `fd` into `out`; errno of the failed read, or 0.
int read_all(int fd, std::string& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      // A signal came before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      return errno;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string parse_listing(std::string_view text, const std::string& name, curve& out) {
  // Blanks are skipped for this choice alone. The text is passed on whole, so a tsv must have its
  // header on the very first line.
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') return parse_json_listing(text, name, out);
  return parse_tsv(text, name, out);
}

std::string read_listing(const std::string& path, curve& out) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  out.title = standard_input ? name : base_name(path);
  std::string text;
  if (standard_input) {
    if (const int error = read_all(STDIN_FILENO, text); error != 0) return name + ": " + std::strerror(error);
  } else {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return name + ": " + std::strerror(errno);
    // The error is kept before close, which may overwrite errno.
    const int error = read_all(fd, text);
    ::close(fd);
    if (error != 0) return name + ": " + std::strerror(error);
  }
  return parse_listing(text, name, out);
}
