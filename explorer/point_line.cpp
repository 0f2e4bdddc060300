/*
 * Turns input lines into model points, with state carried from line to line. The first line with
 * content fixes the separator and shows whether there is a header; a header also sets the field
 * count and the field each coordinate is read from. Later lines are split the same way, checked
 * against that count and parsed in axis order. Lines must therefore reach one reader in input
 * order, and a new input needs a new reader.
 */
#include "explorer/point_line.hpp"

#include <charconv>
#include <string>
#include <vector>

#include "io/number_parse.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The blank-separated fields of `line` up to a '#'.
std::vector<std::string> blank_fields(std::string_view line) {
  // The comment is cut first, so a '#' touching a number ends it: "0.5#x" gives the field 0.5.
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < line.size();) {
    if (is_blank(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !is_blank(line[end])) ++end;
    fields.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

// The comma-separated fields of `line` up to a '#' outside quotes, each unquoted and trimmed; none
// for a line with nothing but blanks before its comment.
checked<std::vector<std::string>> comma_fields(std::string_view line) {
  std::vector<std::string> fields(1);
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Inside quotes, commas and '#' are plain text, and two quotes in a row stand for one: "a""b"
    // reads as a"b.
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '#') break;
    if (c == ',') {
      fields.emplace_back();
      // A comma counts as content even with nothing around it: a lone comma gives two empty
      // fields, not a skipped line.
      any = true;
    } else if (c == '"' && trimmed(fields.back()).empty()) {
      // Drops the blanks before the opening quote. A quote after other text does not get here and
      // stays a literal character.
      fields.back().clear();
      quoted = any = true;
    } else {
      fields.back() += c;
      any = any || !is_blank(c);
    }
  }
  if (quoted) return failure{"a quoted field does not end"};
  if (!any) return std::vector<std::string>{};
  for (std::string& field : fields) field = std::string(trimmed(field));
  return fields;
}

// Whether `text` reads as a number at all (in or out of [0, 1], finite or not).
bool looks_numeric(std::string_view text) {
  text = trimmed(text);
  // from_chars takes no leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An out-of-range value such as 1e999 still counts as a number, so it cannot make a data line
  // look like a header.
  return !text.empty() && end == text.data() + text.size() && error != std::errc::invalid_argument;
}

std::string expected_header(bool commas) {
  std::string names;
  for (std::size_t i = 0; i < axis_count; ++i) {
    if (i > 0) names += commas ? ',' : ' ';
    names += axis_names[i];
  }
  return names;
}

}  // namespace

checked<std::optional<model_point>> point_line_reader::read(std::string_view line) {
  if (!started_) {
    const std::string_view content = trimmed(line.substr(0, line.find('#')));
    // started_ stays false, so leading blank and comment lines leave the layout open.
    if (content.empty()) return std::optional<model_point>();
    commas_ = content.find(',') != std::string_view::npos;
  }
  std::vector<std::string> fields;
  if (commas_) {
    checked<std::vector<std::string>> split = comma_fields(line);
    if (!split.ok()) return failure{split.error()};
    fields = std::move(*split);
  } else {
    fields = blank_fields(line);
  }
  if (fields.empty()) return std::optional<model_point>();

  if (!started_) {
    started_ = true;
    bool names = true;
    // One numeric field is enough to make this a data line: "a_0 b_0 0.5" is then refused below
    // for having 3 fields.
    for (const std::string& field : fields) names = names && !looks_numeric(field);
    if (names) {
      header_ = true;
      // Later lines must be as wide as the header. For x,a_0,b_0,beta_0,beta_1,gamma_0 that is 6,
      // and field_of_ becomes 1 to 5.
      fields_ = fields.size();
      const std::string expected = "the header must name the columns " + expected_header(commas_) +
                                   " (each once, in any order; other columns are ignored): ";
      for (std::size_t axis = 0; axis < axis_count; ++axis) {
        std::size_t found = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
          if (fields[i] != axis_names[axis]) continue;
          field_of_[axis] = i;
          ++found;
        }
        if (found == 0) return failure{expected + axis_names[axis] + " is missing"};
        if (found > 1) return failure{expected + axis_names[axis] + " appears " + std::to_string(found) + " times"};
      }
      return std::optional<model_point>();
    }
  }

  // Also keeps the lookups through field_of_ below in bounds, as its entries are less than
  // fields_.
  if (fields.size() != fields_) {
    if (header_) {
      return failure{"expected " + std::to_string(fields_) + " fields, as the header has, found " +
                     std::to_string(fields.size())};
    }
    return failure{std::string("expected 5 numbers (") + expected_header(commas_) + "), found " +
                   std::to_string(fields.size())};
  }
  model_point point{};
  // Must keep the order of axis_names and field_of_, or values land in the wrong coordinate.
  double* values[] = {&point.a_0, &point.b_0, &point.beta_0, &point.beta_1, &point.gamma_0};
  for (std::size_t axis = 0; axis < axis_count; ++axis) {
    const checked<double> v = parse_fraction(fields[field_of_[axis]]);
    if (!v.ok()) return failure{std::string(axis_names[axis]) + ": " + v.error()};
    *values[axis] = *v;
  }
  return std::optional<model_point>(point);
}

}  // namespace vpscan
