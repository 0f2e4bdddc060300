/*
 * Picks the reader for a frontier listing from its first byte, which it only peeks at, so the JSON
 * or text reader still gets the input from its beginning. Memory and descriptor input differ only
 * in how the source is built; both then go through read_frontier_source.
 */
#include "io/frontier_listing_reader.hpp"

#include <string>

#include "io/frontier_columns.hpp"

namespace vpscan {

checked<frontier_read> read_frontier_source(listing_source& in, const std::string& name) {
  const int first = in.peek();
  // Only a failed read stops here. An input that is merely empty falls through to the text reader,
  // which reports an empty file.
  if (first < 0 && !in.problem().empty()) return failure{name + ": " + in.problem()};
  if (first == '{' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
    return read_frontier_json_listing(in, name);
  return read_frontier_text_listing(in, name, first == 's');
}

bool is_frontier_listing(listing_source& in) {
  const std::string_view head = in.lookahead(4096);
  if (head.empty()) return false;
  const char first = head.front();
  if (first == '{' || first == ' ' || first == '\t' || first == '\r' || first == '\n')
    return head.find("\"tolerance\"") != std::string_view::npos;
  const std::string_view line = head.substr(0, head.find('\n'));
  return line == frontier_header(false) || line == frontier_header(true);
}

checked<frontier_read> parse_frontier_listing(std::string_view text, const std::string& name) {
  listing_source in(text);
  return read_frontier_source(in, name);
}

checked<frontier_read> read_frontier_listing(int fd, const std::string& name) {
  listing_source in(fd);
  return read_frontier_source(in, name);
}

}  // namespace vpscan
