// The three built programs on the full grid: reference lines and 100 progress lines on standard
// error, the committed listing on standard output, exit 0, whatever the arguments, standard input
// and environment.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "io/listing.hpp"
#include "programs/reference_cases.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/text_lines.hpp"

namespace vpscan {

namespace {

// One program under test: `list` selects the reference lines expected on standard error, `golden`
// the listing expected on standard output.
struct built_program {
  const char* name;
  const char* path;
  reference_list list;
  const char* golden;  // file name under tests/golden
};

std::ostream& operator<<(std::ostream& out, const built_program& p) { return out << p.name; }

// vpscan and vpscan_ext share a golden file, so they must print identical listings although their
// reference lines come from different lists.
const built_program built_programs[] = {
    {"vpscan", VPSCAN_PATH, reference_list::a, "vpscan.tsv"},
    {"vpscan_crossed", VPSCAN_CROSSED_PATH, reference_list::a, "vpscan_crossed.tsv"},
    {"vpscan_ext", VPSCAN_EXT_PATH, reference_list::b, "vpscan.tsv"},
};

struct run_variation {
  const char* name;
  child_options options;
};

std::ostream& operator<<(std::ostream& out, const run_variation& v) { return out << v.name; }

// The names become part of the test names, so they may hold only letters, digits and underscores.
// German number formatting uses a decimal comma, so output that followed the locale would no
// longer match the golden listing.
const run_variation variations[] = {
    {"plain", {}},
    {"extra_arguments", {.arguments = {"--help", "-o", "out.tsv", "100", ""}}},
    {"closed_stdin", {.in = child_stdin::closed}},
    {"empty_environment", {.environment = std::vector<std::string>{}}},
    {"german_locale",
     {.environment = std::vector<std::string>{"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "LC_NUMERIC=de_DE.UTF-8"}}},
};

// A missing file records a failure but does not stop the test; the caller then goes on with an
// empty string.
std::string read_golden(const char* name) {
  std::string path = GOLDEN_DIR;
  path.append("/").append(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "missing golden listing " << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reference lines come first, then one progress line for each of the 100 steps; the comparison is
// on the whole text, so order and count both matter.
std::string expected_err(reference_list list) {
  std::ostringstream err;
  write_reference_lines(err, list);
  for (int i = 0; i < 100; ++i) err << "RIV1\n";
  return err.str();
}

// Each test takes one program and one variation; 3 programs times 5 variations give 15 tests.
class BuiltProgram : public testing::TestWithParam<std::tuple<built_program, run_variation>> {};

TEST_P(BuiltProgram, PrintsReferenceLinesAndGoldenListing) {
  const auto& [program, variation] = GetParam();
  // Under sanitizers a full run takes seconds: the plain run is enough to check memory use there.
  if (std::getenv("VPSCAN_SANITIZED") != nullptr && std::strcmp(variation.name, "plain") != 0)
    GTEST_SKIP() << "variations run in the plain build only";
  const std::string golden = read_golden(program.golden);
  const child_result got = run_child(program.path, variation.options);
  EXPECT_TRUE(WIFEXITED(got.wait_status) && WEXITSTATUS(got.wait_status) == 0) << describe_wait_status(got.wait_status);
  EXPECT_EQ(got.err, expected_err(program.list));
  EXPECT_EQ(got.out, golden);
}

INSTANTIATE_TEST_SUITE_P(Programs, BuiltProgram,
                         testing::Combine(testing::ValuesIn(built_programs), testing::ValuesIn(variations)),
                         [](const testing::TestParamInfo<BuiltProgram::ParamType>& run) {
                           // Joins both names, for example "vpscan_crossed_closed_stdin", which
                           // keeps each combination unique.
                           return std::string(std::get<0>(run.param).name) + "_" + std::get<1>(run.param).name;
                         });

// The committed listings themselves: the header, then one row for each of slots 0 to 83 in order.
TEST(GoldenListings, HaveOneRowForEachOfSlots0To83) {
  const std::string direct = read_golden("vpscan.tsv");
  const std::string crossed = read_golden("vpscan_crossed.tsv");
  for (const std::string* text : {&direct, &crossed}) {
    const std::vector<std::string> lines = lines_of(*text);
    // One header plus 84 rows. This has to be fatal, because the loop below indexes up to
    // lines[84].
    ASSERT_EQ(lines.size(), 85u);
    EXPECT_EQ(lines[0], listing_header);
    for (std::size_t k = 0; k < 84; ++k) {
      const std::string& row = lines[k + 1];
      EXPECT_EQ(row.substr(0, row.find('\t')), std::to_string(k));
      // Ten tabs separate eleven fields; together with the next check, this rules out an empty
      // last field.
      EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 10) << row;
      EXPECT_NE(row.back(), '\t') << row;
    }
    // Checked on the raw text, since the split lines no longer show whether the last one was
    // terminated.
    EXPECT_EQ(text->back(), '\n');
  }
  // If the two listings were equal, the golden comparison could not tell a crossed run from a
  // direct one.
  EXPECT_NE(direct, crossed);
}

}  // namespace

}  // namespace vpscan
