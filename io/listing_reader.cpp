#include "io/listing_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/listing_formats.hpp"
#include "io/path_parts.hpp"

namespace vpscan {

namespace {

std::string read_source(listing_source& in, const std::string& name, curve& out, std::vector<listing_row>* rows) {
  const int first = in.peek();
  if (first < 0 && !in.problem().empty()) return name + ": " + in.problem();
  if (first == '{' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
    return read_json_listing(in, name, out, rows);
  return read_text_listing(in, name, first == 's', out, rows);
}

}  // namespace

checked<curve> parse_listing(std::string_view text, const std::string& name) {
  listing_source in(text);
  curve out;
  if (std::string problem = read_source(in, name, out, nullptr); !problem.empty()) return failure{std::move(problem)};
  return out;
}

checked<std::vector<listing_row>> read_listing_rows(int fd, const std::string& name) {
  listing_source in(fd);
  curve out;
  std::vector<listing_row> rows;
  if (std::string problem = read_source(in, name, out, &rows); !problem.empty()) return failure{std::move(problem)};
  return rows;
}

checked<curve> read_listing(const std::string& path) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  curve out;
  out.title = standard_input ? name : base_of(path);
  std::string problem;
  if (standard_input) {
    listing_source in(STDIN_FILENO);
    problem = read_source(in, name, out, nullptr);
  } else {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure{name + ": " + std::strerror(errno)};
    listing_source in(fd);
    problem = read_source(in, name, out, nullptr);
    ::close(fd);
  }
  if (!problem.empty()) return failure{std::move(problem)};
  return out;
}

}  // namespace vpscan
