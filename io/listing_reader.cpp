#include "io/listing_reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/listing_formats.hpp"

namespace vpscan {

namespace {

std::string read_source(listing_source& in, const std::string& name, curve& out, std::vector<listing_row>* rows) {
  const int first = in.peek();
  if (first < 0 && !in.problem().empty()) return name + ": " + in.problem();
  if (first == '{' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
    return read_json_listing(in, name, out, rows);
  return read_text_listing(in, name, first == 's', out, rows);
}

std::string base_name(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos || trimmed.size() == 1 ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::string parse_listing(std::string_view text, const std::string& name, curve& out) {
  listing_source in(text);
  return read_source(in, name, out, nullptr);
}

std::string read_listing_rows(int fd, const std::string& name, curve& out, std::vector<listing_row>& rows) {
  listing_source in(fd);
  return read_source(in, name, out, &rows);
}

std::string read_listing(const std::string& path, curve& out) {
  const bool standard_input = path == "-";
  const std::string name = standard_input ? "standard input" : path;
  out.title = standard_input ? name : base_name(path);
  if (standard_input) {
    listing_source in(STDIN_FILENO);
    return read_source(in, name, out, nullptr);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return name + ": " + std::strerror(errno);
  listing_source in(fd);
  std::string problem = read_source(in, name, out, nullptr);
  ::close(fd);
  return problem;
}

}  // namespace vpscan
