#include "explorer/point_stream.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/point_line.hpp"
#include "io/checked.hpp"
#include "io/error_line.hpp"
#include "io/listing_source.hpp"
#include "io/number_parse.hpp"
#include "io/write_failure.hpp"
#include "model/point_array.hpp"
#include "model/record_fields.hpp"
#include "sweep/grid.hpp"

namespace vpscan {

namespace {

// Appends x in %.17g (the C locale's, as exact_number writes it); JSON lines write null for NaN
// and infinities.
void append_number(std::string& text, double x, bool json) {
  if (json && !std::isfinite(x)) {
    text += "null";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 17);
  text.append(buffer, result.ptr);
}

// Writes the rows of a batch of records to `text`.
void append_rows(std::string& text, const std::vector<s_vp_tp>& records, listing_format format) {
  const bool json = format == listing_format::json;
  const char separator = format == listing_format::csv ? ',' : '\t';
  for (const s_vp_tp& r : records) {
    for (std::size_t i = 0; i < record_field_count; ++i) {
      if (json) {
        text += i == 0 ? "{\"" : ", \"";
        text += record_fields[i].name;
        text += "\": ";
      } else if (i > 0) {
        text += separator;
      }
      append_number(text, record_fields[i].of(r), json);
    }
    text += json ? "}\n" : "\n";
  }
}

}  // namespace

int run_point_stream(const point_options& options, int input, const std::string& input_name, std::ostream& out,
                     std::ostream& err) {
  constexpr std::size_t batch_points = 4096;
  std::string text;  // output not yet written
  if (options.format != listing_format::json) {
    for (std::size_t i = 0; i < record_field_count; ++i) {
      if (i > 0) text += options.format == listing_format::csv ? ',' : '\t';
      text += record_fields[i].name;
    }
    text += '\n';
  }
  std::vector<model_point> batch;
  std::vector<s_vp_tp> records;
  errno = 0;
  // Evaluates the batch, writes its rows and whatever text is pending; the reason when the write failed.
  const auto flush_batch = [&] {
    evaluate_points(batch, options.crossed, options.moment, records);
    batch.clear();
    append_rows(text, records, options.format);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    text.clear();
    return stream_failure(out);
  };
  const auto write_failed = [&](const std::string& reason) {
    report_line(err, "write error: " + reason);
    return 1;
  };

  std::vector<char> buffer(1 << 16);
  std::string pending;  // the start of a line whose end has not been read
  std::size_t line_number = 0;
  point_line_reader lines;
  bool at_end = false;
  while (!at_end) {
    const ssize_t n = ::read(input, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (const std::string failed = flush_batch(); !failed.empty()) return write_failed(failed);
      report_line(err, input_name + ": " + std::strerror(error));
      return 1;
    }
    at_end = n == 0;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    // A final line without a newline ends with the input.
    if (at_end && !pending.empty()) chunk = "\n";
    while (!chunk.empty()) {
      const std::size_t newline = chunk.find('\n');
      // A line is refused as soon as it passes plot's limit, so a line without end costs no memory.
      if (pending.size() + std::min(newline, chunk.size()) > max_listing_line) {
        if (const std::string failed = flush_batch(); !failed.empty()) return write_failed(failed);
        report_line(err, input_name + ":" + std::to_string(line_number + 1) + ": line longer than " +
                             std::to_string(max_listing_line) + " bytes");
        return 2;
      }
      if (newline == std::string_view::npos) {
        pending.append(chunk);
        break;
      }
      std::string_view line = chunk.substr(0, newline);
      if (!pending.empty()) {
        pending.append(line);
        line = pending;
      }
      ++line_number;
      const checked<std::optional<model_point>> point = lines.read(line);
      if (!point.ok()) {
        if (const std::string failed = flush_batch(); !failed.empty()) return write_failed(failed);
        report_line(err, input_name + ":" + std::to_string(line_number) + ": " + point.error());
        return 2;
      }
      if (*point) batch.push_back(**point);
      if (batch.size() == batch_points) {
        if (const std::string failed = flush_batch(); !failed.empty()) return write_failed(failed);
      }
      pending.clear();
      chunk.remove_prefix(newline + 1);
    }
    // Before the next read may wait: everything read so far is written.
    if (const std::string failed = flush_batch(); !failed.empty()) return write_failed(failed);
  }
  return 0;
}

}  // namespace vpscan
