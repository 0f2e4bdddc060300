#pragma once

// The reference cases printed before the sweep, and their reference lines.

#include <ostream>
#include <span>

namespace vpscan {

struct reference_case {
  double a_0, b_0, beta_0, beta_1, gamma_0;
  bool crossed;
};

enum class reference_list { a, b };

// The cases of a list in print order (list A: 10 cases, list B: 12).
std::span<const reference_case> reference_cases(reference_list list);

// Writes "s=<s>, vp=<vp>" for each case of the list, one flushed line each.
void write_reference_lines(std::ostream& out, reference_list list);

}  // namespace vpscan
