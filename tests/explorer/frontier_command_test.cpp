// vpexplore frontier: its formats, its listed points re-evaluated by vpexplore point, its errors.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <sstream>

#include "io/frontier_certificate_file.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/scratch_folder.hpp"
#include "tests/support/terminal.hpp"

namespace vpscan {

namespace {

// Runs the vpexplore program as a child process and checks the exit status, standard output,
// standard error and written files of its frontier subcommand. Tests extend a base argument list
// through `with`, and mostly compare one run with another instead of with a stored listing. That
// works because the rows must be the same whatever the format, the progress display or the thread
// count. Exit status 2 marks a refused command line or certificate, and 1 a run that accepted its
// input but could not prove the claims or write the result.
const std::vector<std::string> small_run{"frontier",    "--slots", "3",         "--vp-range", "0:0.0834",
                                         "--tolerance", "1e-3",    "--threads", "2"};

// The csv rows as fields.
std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  // Row 0 is the header, so slot k is at index k + 1. Fields are split at commas alone, with no
  // quoting.
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    // std::getline gives no last cell when the line ends in the delimiter: "1,2," yields "1" and
    // "2", and this adds the missing "". Without it an empty last column would change the field
    // count.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

// Closes the loop between two subcommands: the parameters listed for a slot are passed as text to
// `point`, which must arrive at the listed U and vp again.
TEST(ExplorerFrontier, ListedPointsReevaluateToUInsideTheirSlot) {
  const child_result run = vpexplore(with(small_run, {"--format", "csv"}));
  ASSERT_EQ(run.exit_status(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto rows = csv_rows(run.out);
  // The header and one row for each of the 3 slots.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], "slot");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string>& r = rows[i];
    // An ASSERT, because the columns indexed below go up to 14.
    ASSERT_EQ(r.size(), 17u);
    EXPECT_EQ(r[3], "certified");
    // Columns 1 and 2 are the slot's ends, 4 and 5 are L and U.
    const double lo = std::strtod(r[1].c_str(), nullptr), hi = std::strtod(r[2].c_str(), nullptr);
    const double lower = std::strtod(r[4].c_str(), nullptr), upper = std::strtod(r[5].c_str(), nullptr);
    EXPECT_LE(lower, upper);
    // The bound is the --tolerance of small_run; a certified slot has closed its gap to within it.
    EXPECT_LE(upper - lower, 1e-3);
    // a_0, b_0, beta_0, beta_1, gamma_0 are columns 8, 10, 12, 13, 14.
    const child_result point =
        vpexplore({"point", r[8], r[10], r[12], r[13], r[14], "--moment", "accurate", "--format", "json"});
    ASSERT_EQ(point.exit_status(), 0);
    double s = 0, vp = 0;
    for (const auto& [name, value] : parse_flat_json(point.out)) {
      if (name == "s") s = std::strtod(value.c_str(), nullptr);
      if (name == "vp") vp = std::strtod(value.c_str(), nullptr);
    }
    // Compared by bits, without a tolerance, so the csv has to print its numbers with enough
    // digits to be read back as the same doubles. Rounded columns would move the point and change
    // s.
    EXPECT_EQ(bits(s), bits(upper));
    EXPECT_EQ(bits(vp), bits(std::strtod(r[7].c_str(), nullptr)));
    EXPECT_GE(vp, lo);
    EXPECT_LE(vp, hi);
  }
}

// Repeats one search with three outputs: json into a file, tsv as the default, and csv.
TEST(ExplorerFrontier, FormatsCarryTheSameRows) {
  scratch_folder folder;
  const std::string json_path = (folder.path() / "f.json").string();
  const child_result json = vpexplore(with(small_run, {"--format", "json", "-o", json_path}));
  ASSERT_EQ(json.exit_status(), 0) << json.err;
  // With -o the listing goes to the file and standard output stays empty.
  EXPECT_EQ(json.out, "");
  const std::string text = read_file(json_path);
  // The upper end is 0.0834 written with 17 significant digits, which identify the double.
  // Pairing, moment and time limit were not given, so their defaults are reported, the limit as
  // null.
  for (const char* key : {"\"slots\": 3", "\"vp_range\": [0, 0.083400000000000002]", "\"pairing\": \"direct\"",
                          "\"moment\": \"accurate\"", "\"tolerance\": 0.001", "\"time_limit\": null", "\"rows\": ["}) {
    EXPECT_NE(text.find(key), std::string::npos) << key;
  }
  const child_result tsv = vpexplore(small_run);
  ASSERT_EQ(tsv.exit_status(), 0);
  std::istringstream lines(tsv.out);
  std::string header;
  std::getline(lines, header);
  // The tsv header starts with "# " and separates its names by blanks, while the rows use tabs. It
  // can't be turned into the csv header by swapping separators.
  EXPECT_EQ(header, "# slot vp_low vp_high status L U gap vp a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1 boxes");
  const child_result csv = vpexplore(with(small_run, {"--format", "csv"}));
  // Both headers are cut off at the first line end, which leaves the rows alone to compare.
  std::string tsv_rows = tsv.out.substr(tsv.out.find('\n') + 1), csv_body = csv.out.substr(csv.out.find('\n') + 1);
  for (char& c : tsv_rows) c = c == '\t' ? ',' : c;
  EXPECT_EQ(tsv_rows, csv_body);  // the same numbers: the run does not depend on the format
}

// Takes one certificate through four outcomes: accepted, refused for other settings, well formed
// but no longer a proof, and damaged.
TEST(ExplorerFrontier, ACertificateIsVerifiedAndTamperingRefused) {
  scratch_folder folder;
  const std::string path = (folder.path() / "c.txt").string();
  const std::vector<std::string> run = with(small_run, {"--tolerance", "1e-2"});
  const child_result written = vpexplore(with(run, {"--certificate", path}));
  ASSERT_EQ(written.exit_status(), 0) << written.err;
  // No tolerance is named here: the settings a certificate is matched against are the slots, the
  // vp window and the pairing, as the refusal below lists them.
  const std::vector<std::string> verify{"frontier", "--slots", "3", "--vp-range", "0:0.0834", "--verify", path};
  const child_result good = vpexplore(verify);
  EXPECT_EQ(good.exit_status(), 0) << good.err;
  EXPECT_EQ(good.out, "certificate of 3 slots: every L re-proved\n");
  EXPECT_EQ(good.err, "");
  // The independent MPFR check accepts it too (a few seconds; not under the sanitizers, where the
  // library's tests check it); an unknown arithmetic is a bad command line.
  if (std::getenv("VPSCAN_SANITIZED") == nullptr) {
    const child_result by_mpfr = vpexplore(with(verify, {"--verify-with", "mpfr", "-j", "2"}));
    EXPECT_EQ(by_mpfr.exit_status(), 0) << by_mpfr.err;
    EXPECT_EQ(by_mpfr.out, good.out);
  }
  EXPECT_EQ(vpexplore(with(verify, {"--verify-with", "exact"})).exit_status(), 2);

  // Each case changes one setting by an option added after the original ones, so the later value
  // has to win. The message quotes the certificate's settings, not those of the command line.
  for (const auto& other : {std::vector<std::string>{"--slots", "4"}, std::vector<std::string>{"--pairing", "crossed"},
                            std::vector<std::string>{"--vp-range", "0:0.09"}}) {
    const child_result refused = vpexplore(with(verify, other));
    EXPECT_EQ(refused.exit_status(), 2) << other[0];
    EXPECT_NE(refused.err.find(": a certificate of other settings (--slots 3 --vp-range 0:0.083400000000000002 "
                               "--pairing direct)"),
              std::string::npos)
        << refused.err;
  }

  // Kept unchanged, because the second kind of damage below starts from the original text again.
  const std::string text = read_file(path);
  checked<frontier_certificate> parsed = parse_certificate(text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // Removing one box leaves a hole in the cover of slot 1. certificate_text then writes the edited
  // claims as a whole new file, so the run gets past the checksum and fails in the proof itself.
  parsed->slot_claims[1].cover.erase(parsed->slot_claims[1].cover.begin());
  write_file(path, certificate_text(*parsed));
  const child_result short_one = vpexplore(verify);
  // Status 1, not 2: the file could be read and its settings match, but one claim fails. The other
  // two slots still pass, hence the count of 1.
  EXPECT_EQ(short_one.exit_status(), 1);
  EXPECT_EQ(short_one.err, "vpexplore: slot 1 not re-proved: its boxes do not cover the domain\n");
  EXPECT_EQ(short_one.out, "certificate of 3 slots: 1 slot not re-proved\n");

  std::string damaged = text;
  // A '1' becomes '2' and another character becomes '1', so the middle character is certain to
  // change.
  damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == '1' ? '2' : '1';
  write_file(path, damaged);
  const child_result broken = vpexplore(verify);
  EXPECT_EQ(broken.exit_status(), 2);
  EXPECT_EQ(broken.err, "vpexplore: " + path + ": damaged (checksum mismatch)\n");
  // The checksum is tested before the slots, so there is no verdict line on standard output.
  EXPECT_EQ(broken.out, "");
}

// The window 0.06:0.09 in 4 slots makes each 0.0075 wide, the last from 0.0825 to 0.09. With 30
// boxes a slot the first three can't reach the tolerance, which is a warning and leaves the exit
// status at 0.
TEST(ExplorerFrontier, ABudgetWarnsAndEmptySlotsAreListed) {
  const child_result run = vpexplore({"frontier", "--slots", "4", "--vp-range", "0.06:0.09", "--max-boxes", "30",
                                      "--threads", "1", "--format", "csv"});
  ASSERT_EQ(run.exit_status(), 0);
  EXPECT_NE(run.err.find("vpexplore: warning: "), std::string::npos);
  // Three and not four, since an empty slot has no gap to close and isn't counted.
  EXPECT_NE(run.err.find("vpexplore: warning: 3 slots did not reach the tolerance (largest gap "), std::string::npos)
      << run.err;
  // The singular wording. rfind with position 0 tests for a prefix, so the warning must also be
  // the first thing on standard error.
  const child_result one = vpexplore({"frontier", "--slots", "1", "--max-boxes", "30", "--threads", "1"});
  EXPECT_EQ(one.err.rfind("vpexplore: warning: 1 slot did not reach the tolerance (largest gap ", 0), 0u) << one.err;
  const auto rows = csv_rows(run.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1][3], "open");
  // Row 4 is the last slot. Its L is inf, as no point lies in it, and its U is left blank instead
  // of being given a number.
  EXPECT_EQ(rows[4][3], "empty");
  EXPECT_EQ(rows[4][4], "inf");
  EXPECT_EQ(rows[4][5], "");
}

// Whether `text` holds the summary's counts on one thread: " on 1 thread: N boxes; C certified, O
// open, E empty" and the line's end, each of C, O and E a digit 0 to 4. (Matched by hand: std::regex
// trips GCC's -Wmaybe-uninitialized in the sanitized -O1 build.)
bool has_summary_counts(const std::string& text) {
  const std::string lead = " on 1 thread: ";
  // A lead that isn't followed by the right text doesn't end the search; the next occurrence is
  // tried.
  for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    std::size_t i = at + lead.size();
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // At least one digit is needed for the box count.
    if (i == digits) continue;
    // 37 is the length from the blank after the box count to the line end: 8 + 1 + 12 + 1 + 7 + 1
    // + 7, which puts the three digits at offsets 8, 21 and 29. Near the end of the text substr
    // returns less, so the size is tested before those offsets are read.
    const std::string rest = text.substr(i, 37);
    if (rest.size() == 37 && rest.compare(0, 8, " boxes; ") == 0 && rest[8] >= '0' && rest[8] <= '4' &&
        rest.compare(9, 12, " certified, ") == 0 && rest[21] >= '0' && rest[21] <= '4' &&
        rest.compare(22, 7, " open, ") == 0 && rest[29] >= '0' && rest[29] <= '4' &&
        rest.compare(30, 7, " empty\n") == 0) {
      return true;
    }
  }
  return false;
}

// A progress line of log mode: "vpexplore: P% (n of N slots) after T, ... left".
bool is_progress_line(const std::string& line) {
  const std::string left = " left";
  // For example "vpexplore: 25% (1 of 4 slots) after 2 s, 6 s left". The size is compared before
  // the subtraction, which would wrap around for a line shorter than " left".
  return line.rfind("vpexplore: ", 0) == 0 && line.find("% (") != std::string::npos &&
         line.find(" slots) after ") != std::string::npos && line.size() > left.size() &&
         line.compare(line.size() - left.size(), left.size(), left) == 0;
}

// `err` begins with `first`, and the summary line (beginning with `summary`) follows it, with only
// progress lines between: a slow machine logs one or two before the summary.
bool starts_then_summary(const std::string& err, const std::string& first, const std::string& summary) {
  if (err.rfind(first, 0) != 0) return false;
  std::size_t at = first.size();
  // Each pass moves `at` just past a line end, at most to err.size(), where compare is still
  // allowed and reports a difference. A last line without its line end, or one that isn't
  // progress, ends the loop with false.
  while (err.compare(at, summary.size(), summary) != 0) {
    const std::size_t end = err.find('\n', at);
    if (end == std::string::npos || !is_progress_line(err.substr(at, end - at))) return false;
    at = end + 1;
  }
  return true;
}

// In log mode the search writes its settings first and its summary last, and the listing is the
// plain run's; under Slurm the same two lines without a log; a bar on a terminal ends in the summary.
TEST(ExplorerFrontier, ProgressLogSlurmAndBar) {
  const std::vector<std::string> run{"frontier", "--slots", "4", "--vp-range", "0.06:0.09", "--max-boxes", "30",
                                     "--threads", "1"};
  const child_result plain = vpexplore(run);
  ASSERT_EQ(plain.exit_status(), 0) << plain.err;
  // 1e-09 is the default tolerance, as `run` gives none. The line end is left out because the
  // Slurm case continues the same line with the job number.
  const std::string first = "vpexplore: frontier starts: 4 slots, vp window 0.06:0.09, direct pairing, tolerance 1e-09, "
                            "at most 30 boxes a slot; 1 thread";
  const std::string summary = "vpexplore: frontier of 4 slots in ";
  // The box count and the statuses are the search's; the summary's form is checked.
  const child_result logged = vpexplore(with(run, {"--progress", "log"}));
  ASSERT_EQ(logged.exit_status(), 0) << logged.err;
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_TRUE(starts_then_summary(logged.err, first + "\n", summary)) << logged.err;
  EXPECT_TRUE(has_summary_counts(logged.err)) << logged.err;
  // A carriage return is how a bar redraws its line; a log that contained one would be unreadable
  // in a file.
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;

  child_options slurm;
  // The variable is set for the child alone. `run` has no --progress option, so the job number in
  // the environment is what brings out the two lines.
  slurm.environment = inherited_environment_with("SLURM_JOB_ID=12");
  const child_result under_slurm = vpexplore(run, slurm);
  EXPECT_TRUE(starts_then_summary(under_slurm.err, first + "; Slurm job 12\n", summary)) << under_slurm.err;

  const terminal tty(100);
  ASSERT_FALSE(tty.path().empty());
  child_options on_terminal;
  // Only standard error goes to the terminal; standard output is still captured and must equal the
  // plain listing.
  on_terminal.stderr_path = tty.path();
  const child_result barred = vpexplore(run, on_terminal);
  EXPECT_EQ(barred.out, plain.out);
  const std::string said = tty.written();
  EXPECT_NE(said.find("boxes/s"), std::string::npos) << said;
  EXPECT_TRUE(has_summary_counts(said)) << said;
}

TEST(ExplorerFrontier, DashJSetsTheThreadsAndTheRowsDoNotDependOnThem) {
  const child_result threads = vpexplore(small_run);
  ASSERT_EQ(threads.exit_status(), 0) << threads.err;
  // small_run uses --threads 2, so these are one thread fewer and one more.
  for (const char* count : {"1", "3"}) {
    const child_result j =
        vpexplore({"frontier", "--slots", "3", "--vp-range", "0:0.0834", "--tolerance", "1e-3", "-j", count});
    ASSERT_EQ(j.exit_status(), 0) << j.err;
    // The whole text is compared, including the boxes column: even the number of boxes searched
    // may not depend on the threads.
    EXPECT_EQ(j.out, threads.out) << "-j " << count;
  }
}

TEST(ExplorerFrontier, BadOptionsAreRefusedBeforeTheSearch) {
  // Each entry holds the options added to `frontier` and the first line expected on standard
  // error. An empty message means that only the status and the empty standard output are checked.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad{
      // The slot window is checked as scan's: LO < HI within [0, 1], at least min_vp_width wide.
      {{"--vp-range", "0.1:0.05"}, "vpexplore: --vp-range: LO '0.1' is not below HI '0.05'"},
      {{"--vp-range", "abc"}, "vpexplore: --vp-range: 'abc' is not LO:HI"},
      {{"--vp-range", "0:inf"}, "vpexplore: --vp-range: HI: 'inf' is not in [0, 1]"},
      {{"--vp-range", "-5:5"}, "vpexplore: --vp-range: LO: '-5' is not in [0, 1]"},
      {{"--vp-range", "1e-320:2e-320"}, "vpexplore: --vp-range: '1e-320:2e-320' is narrower than 1e-12"},
      // Empty file names, as scan refuses them; -j is --threads.
      {{"-o", ""}, "vpexplore: --output: empty file name"},
      {{"--plot", ""}, "vpexplore: --plot: empty file name"},
      {{"-j", "0"}, "vpexplore: --threads: '0' is below the minimum 1"},
      {{"--tolerance", "0"}, "vpexplore: --tolerance: '0' is not between 1e-11 and 1"},
      {{"--tolerance", "x"}, "vpexplore: --tolerance: 'x' is not a number"},
      {{"--slots", "0"}, "vpexplore: --slots: '0' is below the minimum 1"},
      {{"--max-boxes", "0"}, "vpexplore: --max-boxes: '0' is below the minimum 1"},
      {{"--time-limit", "-1"}, "vpexplore: --time-limit: '-1' is not between 0.001 and 10^7"},
      {{"--format", "xml"}, "vpexplore: --format: 'xml' is not one of tsv, csv, json"},
      {{"--plot", "band.gif"}, ""},
  };
  for (const auto& [args, message] : bad) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const child_result run = vpexplore(with({"frontier"}, args));
    EXPECT_EQ(run.exit_status(), 2);
    EXPECT_EQ(run.out, "");
    if (!message.empty()) {
      // Cut at the first line end, so further lines after the message are allowed.
      EXPECT_EQ(run.err.substr(0, run.err.find('\n')), message);
    }
  }
  scratch_folder folder;
  // The folder "no" was not created. The command line itself is valid, so the status is 1 and not
  // 2.
  const child_result missing = vpexplore({"frontier", "-o", (folder.path() / "no" / "f.tsv").string()});
  EXPECT_EQ(missing.exit_status(), 1);
  EXPECT_NE(missing.err.find("vpexplore: cannot write "), std::string::npos);
}

}  // namespace

}  // namespace vpscan
