#pragma once

// Whether names on one command line are one file: by device and inode where the file exists (hard
// links, symlinks and /dev/stdout included), else by the path it resolves to.

#include <string>
#include <vector>

namespace vpscan {

struct named_file {
  std::string shown;  // how the error names it, e.g. "-o scan.png", "the listing a.tsv"
  std::string name;   // as given; "-" is standard output (an output) or standard input (an input)
};

// The reason when two of `outputs`, or an output and one of `inputs`, are the same file: "X and Y are
// the same file". Empty when they all differ.
std::string same_file_problem(const std::vector<named_file>& outputs, const std::vector<named_file>& inputs);

// Whether the output names `a` and `b` are one file ("t.ck", "./t.ck", a link to it).
bool same_output_file(const std::string& a, const std::string& b);

}  // namespace vpscan
