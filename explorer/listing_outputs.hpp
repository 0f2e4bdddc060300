#pragma once

// The outputs of a command that writes a listing (standard output, or -o FILE) and may draw a
// picture (--plot FILE): both checked and opened before the work, so that a bad name fails at once.

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "io/atomic_file.hpp"

namespace vpscan {

class listing_outputs {
 public:
  // Checks the names: a picture that cannot be drawn or that names the listing's own file is
  // refused with status 2 and one line on `err`.
  listing_outputs(const std::string& output_path, const std::string& plot_path, std::ostream& err);

  // 0 while all is well, else the exit status of the refusal.
  int status() const { return status_; }
  // Opens the listing file (unless the listing goes to standard output: an empty name or "-") and
  // the picture. Returns status(): 1 after one line on `err` when either cannot be opened.
  int open(std::ostream& err);
  // The open picture, or null without --plot.
  atomic_file* picture() { return picture_ ? &*picture_ : nullptr; }

  // Writes the listing through `write` (which returns the reason a write failed, empty on success)
  // into `out` or the file, committing the file. Returns 0, or 1 after one line on `err`.
  int write_listing(std::ostream& out, const std::function<std::string(std::ostream&)>& write, std::ostream& err);

 private:
  std::string output_path_, plot_path_;
  std::optional<atomic_file> file_, picture_;
  int status_ = 0;
};

}  // namespace vpscan
