#pragma once

// The words after a subcommand's name sorted into its options and its operands before CLI11 sees
// them, from the options the subcommand has registered, so that the command line reads as GNU
// tools read theirs: a word after -- is always an operand, a negative number (-0.5, -inf, -nan) is an
// operand unless it names an option, and an unknown option, a missing value or a surplus operand
// is named in the project's own words.

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vpscan {

struct arranged_arguments {
  std::vector<std::string> words;  // options with their values, then -- and the operands (when any)
  std::string problem;             // non-empty: the command line is wrong, and why (raw text, unescaped)
};

// `words` (what follows the subcommand's name) sorted for `command`: its options in their order,
// then "--" and the operands in theirs; or the first problem found.
arranged_arguments arrange_arguments(const CLI::App& command, const std::vector<std::string>& words);

// "unknown option 'WORD'", with " (did you mean '--NAME'?)" when one of `command`'s long options
// is close to it (at most two edits, a swap of neighbours counting as one, or WORD a prefix of
// exactly one of them).
std::string unknown_option(const CLI::App& command, std::string_view word);

// The optimal string alignment distance of `a` and `b` (insertions, deletions, substitutions and
// swaps of neighbours each cost one).
std::size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace vpscan
