#include "explorer/cli_arguments.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>
#include <system_error>

namespace vpscan {

namespace {

// How much of `word` reads as a decimal number (from_chars' general form, so -inf and -nan too).
std::size_t numeric_prefix(std::string_view word) {
  double value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // result_out_of_range still consumed a number (-1e400): the operand's own check names the problem.
  if (ec != std::errc() && ec != std::errc::result_out_of_range) return 0;
  return static_cast<std::size_t>(end - word.data());
}

// The values an option takes after its name: 0 for a flag.
std::size_t values_taken(const CLI::Option& option) {
  return static_cast<std::size_t>(std::max(0, option.get_items_expected_min()));
}

// How many operands `command` takes in all (saturating: a list takes any number).
std::size_t operand_capacity(const CLI::App& command) {
  std::size_t total = 0;
  for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
    const auto most = static_cast<std::size_t>(std::max(0, option->get_items_expected_max()));
    total =
        most > std::numeric_limits<std::size_t>::max() - total ? std::numeric_limits<std::size_t>::max() : total + most;
  }
  return total;
}

// The long names of `command`'s options, each with its two dashes.
std::vector<std::string> long_names(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  // Rows i - 2, i - 1 and i of the usual dynamic programme over prefixes of a and b.
  std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::string unknown_option(const CLI::App& command, std::string_view word) {
  std::string_view typed = word.substr(0, word.find('='));
  std::string with_two_dashes(typed);  // -points is most likely --points
  if (typed.size() > 2 && typed[1] != '-') with_two_dashes.insert(0, "-");
  const std::string message = "unknown option '" + std::string(word) + "'";
  if (with_two_dashes.size() <= 2 || with_two_dashes[1] != '-') return message;

  const std::vector<std::string> names = long_names(command);
  std::string best;
  std::size_t best_distance = 3;  // more than two edits is no longer a typo
  for (const std::string& name : names) {
    const std::size_t distance = edit_distance(with_two_dashes, name);
    // Short words are all close to each other: at most one edit per three letters after the dashes.
    if (distance < best_distance && distance * 3 <= with_two_dashes.size() - 2) {
      best_distance = distance;
      best = name;
    }
  }
  if (best.empty()) {
    const auto prefix_of = [&](const std::string& name) { return name.starts_with(with_two_dashes); };
    if (std::count_if(names.begin(), names.end(), prefix_of) == 1) {
      best = *std::find_if(names.begin(), names.end(), prefix_of);
    }
  }
  return best.empty() ? message : message + " (did you mean '" + best + "'?)";
}

arranged_arguments arrange_arguments(const CLI::App& command, const std::vector<std::string>& words) {
  arranged_arguments result;
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Takes the `count` values of option `name` from the words that follow it.
    const auto take_values = [&](const std::string& name, std::size_t count) {
      if (i + count >= words.size()) {
        result.problem = name + " needs a value";
        return false;
      }
      for (std::size_t k = 0; k < count; ++k) result.words.push_back(words[++i]);
      return true;
    };
    if (word == "--") {
      operands.insert(operands.end(), words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
      break;
    }
    if (word.size() < 2 || word[0] != '-' || numeric_prefix(word) == word.size()) {
      operands.push_back(word);  // "-" is standard input, -0.5 a number
      continue;
    }
    if (word[1] == '-') {  // --name or --name=value
      const std::size_t equals = word.find('=');
      const std::string name = word.substr(0, equals);
      const CLI::Option* option = command.get_option_no_throw(name);
      if (option == nullptr) return {{}, unknown_option(command, word)};
      const std::size_t count = values_taken(*option);
      if (equals == std::string::npos || count == 0) {
        result.words.push_back(word);
        if (!take_values(name, count)) return result;
      } else {  // --name=: CLI11 would take the next word as the value, not the empty text given
        result.words.push_back(name);
        result.words.push_back(word.substr(equals + 1));
        if (count != 1 && !take_values(name, count - 1)) return result;
      }
      continue;
    }
    // -x, a cluster of flags -xy, or -xVALUE
    std::size_t at = 1;
    const CLI::Option* option = nullptr;
    for (; at < word.size(); ++at) {
      option = command.get_option_no_throw(std::string{'-', word[at]});
      if (option == nullptr || values_taken(*option) > 0) break;
    }
    if (option == nullptr) {
      if (numeric_prefix(word) <= 1) return {{}, unknown_option(command, word)};
      operands.push_back(word);  // -5x: a malformed number, which the operand's check names
      continue;
    }
    result.words.push_back(word);
    if (at + 1 == word.size() && !take_values(std::string{'-', word[at]}, values_taken(*option))) return result;
  }
  if (operands.size() > operand_capacity(command)) {
    return {{}, "unexpected argument '" + operands[operand_capacity(command)] + "'"};
  }
  if (!operands.empty()) {
    result.words.push_back("--");
    result.words.insert(result.words.end(), operands.begin(), operands.end());
  }
  return result;
}

}  // namespace vpscan
