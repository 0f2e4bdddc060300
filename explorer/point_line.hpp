#pragma once

// The lines `vpexplore point -` reads, one point a line, in one of two layouts that the first line
// with content fixes for the whole input:
//   - five numbers separated by blanks or tabs, a_0 b_0 beta_0 beta_1 gamma_0;
//   - comma-separated values, as pandas' to_csv(index=False) writes them: fields may be in double
//     quotes ("" for a quote inside), blanks around a field are dropped.
// Either may begin with a header line of column names (a first line none of whose fields is a
// number). It must name a_0, b_0, beta_0, beta_1 and gamma_0, each once, in any order; other columns
// are ignored, so that a table with more columns (point -'s own output among them) can be read as it
// is. Without a header the five numbers come in that order. `#` outside quotes starts a comment;
// lines with no content are skipped.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "io/checked.hpp"
#include "model/point_array.hpp"

namespace vpscan {

class point_line_reader {
 public:
  // The point on the next line of the input, none for a line that holds none (blank, a comment, the
  // header), or the reason the line is bad: a field that is no fraction, a wrong count of fields,
  // or a header that does not name the five coordinates (the reason says which header is expected).
  checked<std::optional<model_point>> read(std::string_view line);

 private:
  bool started_ = false;  // the first line with content has been read
  bool commas_ = false;   // fields separated by commas
  bool header_ = false;   // the input began with a header
  std::size_t fields_ = 5;  // fields a line holds
  std::array<std::size_t, 5> field_of_{0, 1, 2, 3, 4};  // per coordinate in axis order, the field holding it
};

}  // namespace vpscan
