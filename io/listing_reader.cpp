/*
 * Opens a listing, picks a reader by its leading bytes and hands back a curve, rows or both. Text
 * and descriptor entry points wrap their input in a listing_source and share one dispatch step,
 * while the any-kind entry tests for a frontier listing first. Errors come back as text that
 * already carries the input's name, and titles are set only after a successful read by path.
 */
#include "io/listing_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "io/listing_formats.hpp"
#include "io/path_parts.hpp"

namespace vpscan {

namespace {

// Peeks without taking the byte, so the chosen reader still sees the input from its start.
checked<listing_read> read_source(listing_source& in, const std::string& name, bool with_rows) {
  const int first = in.peek();
  // A negative peek means a failed read or a true end; only problem() tells them apart. Empty
  // input goes on to the tsv reader.
  if (first < 0 && !in.problem().empty()) return failure{name + ": " + in.problem()};
  if (first == '{' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
    return read_json_listing(in, name, with_rows);
  return read_text_listing(in, name, first == 's', with_rows);
}

}  // namespace

checked<curve> parse_listing(std::string_view text, const std::string& name) {
  listing_source in(text);
  checked<listing_read> read = read_source(in, name, false);
  if (!read.ok()) return failure{read.error()};
  return std::move(read->curve);
}

checked<std::vector<listing_row>> parse_listing_rows(std::string_view text, const std::string& name) {
  listing_source in(text);
  checked<listing_read> read = read_source(in, name, true);
  if (!read.ok()) return failure{read.error()};
  return std::move(read->rows);
}

checked<std::vector<listing_row>> read_listing_rows(int fd, const std::string& name) {
  listing_source in(fd);
  checked<listing_read> read = read_source(in, name, true);
  if (!read.ok()) return failure{read.error()};
  return std::move(read->rows);
}

any_listing listing_of_frontier(frontier_read read) {
  any_listing out;
  for (const frontier_row& row : read.rows) {
    // Skipping rows without a point keeps out.rows and the curve's points parallel, index for
    // index.
    if (!row.point) continue;
    out.rows.push_back(*row.point);
    out.curve.points.push_back({static_cast<std::size_t>(row.slot), row.point->values[0], row.upper()});
  }
  out.curve.scan = read.scan;
  // Moved last, because the loop and the scan copy above still read from it.
  out.frontier = std::move(read);
  return out;
}

checked<any_listing> read_any_listing(const std::string& path) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure{name + ": " + std::strerror(errno)};
  // The lambda gives every outcome one way out, so the descriptor is closed once, after the source
  // using it is gone.
  checked<any_listing> read = [&]() -> checked<any_listing> {
    listing_source in(fd);
    any_listing out;
    if (is_frontier_listing(in)) {
      checked<frontier_read> frontier = read_frontier_source(in, name);
      if (!frontier.ok()) return failure{frontier.error()};
      return listing_of_frontier(std::move(*frontier));
    }
    checked<listing_read> scan = read_source(in, name, true);
    if (!scan.ok()) return failure{scan.error()};
    out.curve = std::move(scan->curve);
    out.rows = std::move(scan->rows);
    return out;
  }();
  // Standard input isn't opened here, so it stays open for the process.
  if (!standard_input) ::close(fd);
  if (!read.ok()) return read;
  read->curve.title = standard_input ? name : base_of(path);
  return read;
}

checked<curve> read_listing(const std::string& path) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure{name + ": " + std::strerror(errno)};
  checked<listing_read> read = [&] {
    listing_source in(fd);
    return read_source(in, name, false);
  }();
  if (!standard_input) ::close(fd);
  if (!read.ok()) return failure{read.error()};
  curve out = std::move(read->curve);
  out.title = standard_input ? name : base_of(path);
  return out;
}

}  // namespace vpscan
