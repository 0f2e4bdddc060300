// vpexplore's command-line parser on any arguments (the input split at NUL bytes, argv[0] first).
// Properties: it never crashes, never prints and never exits; it is a function of its arguments;
// a refusal is one non-empty line.

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "explorer/cli.hpp"
#include "tests/fuzz/fuzz_support.hpp"

namespace {

constexpr std::size_t max_arguments = 48;

std::string outcome(const vpscan::parsed_command& parsed) {
  if (const auto* error = std::get_if<vpscan::usage_error>(&parsed)) return "usage: " + error->message;
  if (const auto* help = std::get_if<vpscan::help_request>(&parsed)) return "help: " + help->text;
  return "command " + std::to_string(parsed.index());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments{"vpexplore"};
  std::string current;
  for (std::size_t i = 0; i < size && arguments.size() < max_arguments; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (arguments.size() < max_arguments) arguments.push_back(current);
  std::vector<const char*> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(arguments.size());

  const vpscan::parsed_command first = vpscan::parse_command_line(argc, argv.data());
  const vpscan::parsed_command second = vpscan::parse_command_line(argc, argv.data());
  vpscan::fuzz::require(outcome(first) == outcome(second), "the parser is a function of its arguments");
  if (const auto* error = std::get_if<vpscan::usage_error>(&first)) {
    vpscan::fuzz::require(!error->message.empty() && std::count(error->message.begin(), error->message.end(), '\n') == 0,
                          "a refusal is one non-empty line");
  }
  return 0;
}
