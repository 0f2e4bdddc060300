// vpexplore plot and scan --plot as run from the command line: listings become pictures, a scan's
// own picture is the one its json listing would give, and every refusal is one line, status 2 (1 for
// a picture that cannot be written) and no picture (a bad --plot target before the sweep starts).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "explorer/child_process.hpp"
#include "tests/explorer_support.hpp"
#include "tests/gnuplot_available.hpp"
#include "tests/private_nodes.hpp"

namespace vpscan {

namespace {

// Reads four bytes starting at `at`, most significant first, the order PNG uses for its integers:
// 00 00 01 40 gives 1 * 256 + 64 = 320. The cast to unsigned char keeps a byte of 0x80 or more
// from being sign-extended over the higher bits. Nothing is bounds-checked here, so the caller
// must know that at + 4 bytes are there.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A PNG signature and an IHDR of the given size.
void expect_png(const std::string& png, std::uint32_t width, std::uint32_t height) {
  // 24 bytes are the 8 of the signature, then the chunk's length, type, width and height at 4
  // each. The assertion is fatal because the reads below go up to byte 23; it leaves this helper
  // only, and the calling test goes on.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), width);
  EXPECT_EQ(big_endian(png, 20), height);
}

// Gives each test a fresh folder with two listings of a 6-point scan, one with default options and
// one with crossed pairing and accurate moments. Several tests compare the folder's names as an
// exact list, so a file added in SetUp must be added to those lists too.
class ExplorerPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test works on a listing
    // that was not written.
    ASSERT_EQ(vpexplore({"scan", "--points", "6", "-o", file("direct.tsv")}).exit_status(), 0);
    ASSERT_EQ(vpexplore({"scan", "--points", "6", "--pairing", "crossed", "--moment", "accurate", "--format", "json",
                         "-o", file("crossed.json")})
                  .exit_status(),
              0);
  }
  std::string file(const std::string& name) const { return (folder.path() / name).string(); }
  scratch_folder folder;
};

TEST_F(ExplorerPlot, ListingsBecomeAPngOfTheAskedSize) {
  REQUIRE_GNUPLOT();
  const child_result drawn = vpexplore({"plot", file("direct.tsv"), file("crossed.json"), "-o", file("frontier.png"),
                                        "--title", "direct", "--title", "crossed", "--size", "320x200"});
  EXPECT_EQ(drawn.exit_status(), 0);
  EXPECT_EQ(drawn.out, "");
  EXPECT_EQ(drawn.err, "");
  expect_png(read_file(file("frontier.png")), 320, 200);

  // Without --size the picture is 900 by 600, and without --title the plot is still accepted.
  const child_result plain = vpexplore({"plot", file("direct.tsv"), "-o", file("plain.png")});
  EXPECT_EQ(plain.exit_status(), 0);
  expect_png(read_file(file("plain.png")), 900, 600);
  // The list is exact, so a temporary file left beside the pictures would fail here.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv", "frontier.png", "plain.png"}));
}

TEST_F(ExplorerPlot, DashIsStandardInputAndDoubleDashPassesADashedName) {
  REQUIRE_GNUPLOT();
  child_options from_json;
  from_json.in = child_stdin::file;
  from_json.stdin_path = file("crossed.json");
  const child_result piped = vpexplore({"plot", "-", "-o", file("piped.svg")}, from_json);
  EXPECT_EQ(piped.exit_status(), 0) << piped.err;
  const std::string svg = read_file(file("piped.svg"));
  // Standard input has no file name to show, so the legend falls back to these words.
  EXPECT_NE(svg.find("<text>standard input</text>"), std::string::npos);
  EXPECT_NE(svg.find("smallest s per vp slot: 6 points per axis, 1000 slots, crossed pairing, accurate moments"),
            std::string::npos);

  write_file(folder.path() / "-dashed.tsv", read_file(file("direct.tsv")));
  const child_result dashed = vpexplore({"plot", "-o", file("dashed.svg"), "--", file("-dashed.tsv")});
  EXPECT_EQ(dashed.exit_status(), 0) << dashed.err;
  // The legend is the last part of the path, without the folder.
  EXPECT_NE(read_file(file("dashed.svg")).find("<text>-dashed.tsv</text>"), std::string::npos);
}

TEST_F(ExplorerPlot, ScanPlotWritesTheNormalOutputAndThePictureOfItsListing) {
  REQUIRE_GNUPLOT();
  const child_result plain = vpexplore({"scan", "--points", "6"});
  const child_result with_plot = vpexplore({"scan", "--points", "6", "--plot", file("scan.png")});
  EXPECT_EQ(with_plot.exit_status(), 0);
  EXPECT_EQ(with_plot.err, "");
  EXPECT_EQ(with_plot.out, plain.out);
  expect_png(read_file(file("scan.png")), 900, 600);

  // The picture a scan draws is the one its json listing draws: same points, legend and title.
  const child_result to_file = vpexplore({"scan", "--points", "6", "--pairing", "crossed", "--moment", "accurate",
                                          "--format", "json", "-o", file("again.json"), "--plot", file("scan.svg")});
  EXPECT_EQ(to_file.exit_status(), 0);
  EXPECT_EQ(to_file.out, "");
  // Equal bytes here mean that a repeated scan gives the same listing and that --plot does not
  // alter it.
  EXPECT_EQ(read_file(file("again.json")), read_file(file("crossed.json")));
  // Drawn from again.json and not from crossed.json, although the two hold the same bytes: the
  // legend comes from the listing's name, so the other name would make the pictures differ.
  ASSERT_EQ(vpexplore({"plot", file("again.json"), "-o", file("listing.svg")}).exit_status(), 0);
  const std::string svg = read_file(file("scan.svg"));
  EXPECT_EQ(svg, read_file(file("listing.svg")));
  EXPECT_NE(svg.find("<text>again.json</text>"), std::string::npos);
  EXPECT_NE(svg.find("accurate moments"), std::string::npos);
}

// One row of the refusal table. Rows are filled by position, so a row that sets the status must
// also spell out without_gnuplot, as the one with status 1 does.
struct refusal {
  std::vector<std::string> args;  // "DIR/" is replaced by the scratch folder
  std::string message;            // standard error without "vpexplore: " and the newline
  bool without_gnuplot = false;   // run with a PATH that holds no gnuplot
  int status = 2;
};

TEST_F(ExplorerPlot, RefusalsAreOneLineStatusTwoAndNoPicture) {
  // This test does not ask for gnuplot, so a new row must give the same message whether or not it
  // is installed. Neither f.png nor big.png is ever created, so the "same file" rows need the
  // names to be matched without a file to look at: DIR/./f.png equals DIR/f.png.
  const refusal refusals[] = {
      {{"plot", "DIR/direct.tsv", "-o", "DIR/frontier.jpg"},
       "cannot tell the picture format of 'DIR/frontier.jpg': the name must end in .png, .svg or .pdf"},
      {{"plot", "DIR/direct.tsv", "-o", "DIR/f.png", "--title", "a", "--title", "b"}, "2 titles for 1 listing"},
      {{"plot", "DIR/direct.tsv", "DIR/missing.tsv", "-o", "DIR/f.png"}, "DIR/missing.tsv: No such file or directory"},
      {{"plot", "DIR/crossed.json", "DIR/", "-o", "DIR/f.png"}, "DIR/: Is a directory"},
      {{"plot", "-", "-o", "DIR/f.png"}, "standard input: empty file, expected a listing"},
      {{"plot", "-o", "DIR/f.png", "--", "-missing.tsv"}, "-missing.tsv: No such file or directory"},
      {{"plot", "DIR/direct.tsv", "-o", "DIR/f.png"},
       "cannot run gnuplot: No such file or directory (is gnuplot installed?)",
       true},
      // A picture that cannot be written is a failed write (status 1).
      {{"plot", "DIR/direct.tsv", "-o", "DIR/no-such-folder/f.png"},
       "cannot write DIR/no-such-folder/f.png: No such file or directory",
       false,
       1},
      // One file written twice, or over an input: refused before anything is read or swept.
      {{"plot", "DIR/f.png", "-o", "DIR/./f.png"}, "-o DIR/./f.png and the listing DIR/f.png are the same file"},
      {{"scan", "--points", "5000", "-o", "DIR/big.png", "--plot", "DIR/big.png"},
       "-o DIR/big.png and --plot DIR/big.png are the same file"},
      // Far too large a grid to finish: the target is refused before the sweep, and no listing is written.
      {{"scan", "--points", "5000", "-o", "DIR/big.tsv", "--plot", "DIR/big.gif"},
       "cannot tell the picture format of 'DIR/big.gif': the name must end in .png, .svg or .pdf"},
  };
  const std::string dir = folder.path().string() + "/";
  // Replaces every "DIR/", since a message may hold two. The search restarts at the front after
  // each replacement, so it ends only if the scratch path does not itself contain "DIR/".
  const auto expand = [&dir](std::string text) {
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
  };
  const scratch_folder empty_path;
  for (const refusal& r : refusals) {
    std::vector<std::string> args;
    for (const std::string& arg : r.args) args.push_back(expand(arg));
    SCOPED_TRACE(::testing::PrintToString(args));
    // Set up anew for each row, so that the changed PATH of one does not reach the next. The row
    // that reads "-" leaves the input at its default and expects the child to find it empty.
    child_options setup;
    if (r.without_gnuplot) setup.environment = inherited_environment_with("PATH=" + empty_path.path().string());
    const auto start = std::chrono::steady_clock::now();
    const child_result result = vpexplore(args, setup);
    // Shows that the 5000-point rows were refused before the sweep. The time is looked at only
    // after the child has ended, so this does not stop a run that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.exit_status(), r.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vpexplore: " + expand(r.message) + "\n");
    // Checked after each row, so the trace names the first command that left a file behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv"}));
  }
}

TEST_F(ExplorerPlot, EveryFormatAScanWritesIsPlotted) {
  REQUIRE_GNUPLOT();
  // Written here and not in SetUp, because other tests would find it in their exact lists of
  // names.
  ASSERT_EQ(vpexplore({"scan", "--points", "6", "--format", "csv", "-o", file("direct.csv")}).exit_status(), 0);
  const child_result drawn =
      vpexplore({"plot", file("direct.csv"), file("direct.tsv"), file("crossed.json"), "-o", file("all.svg")});
  EXPECT_EQ(drawn.exit_status(), 0) << drawn.err;
  const std::string svg = read_file(file("all.svg"));
  // The last entry has no closing tag, so its legend may go on after the file name.
  for (const char* legend : {"<text>direct.csv</text>", "<text>direct.tsv</text>", "<text>crossed.json"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
}

TEST_F(ExplorerPlot, HostileListingsAreRefusedAtOnceAndEchoedEscaped) {
  // Control bytes and invalid UTF-8 from the input reach the terminal escaped, on one line.
  const std::string listing = read_file(file("direct.tsv"));
  const std::string next_line = std::to_string(std::count(listing.begin(), listing.end(), '\n') + 1);
  // Of the eleven fields only the second, vp, is not a number, so the message must be about that
  // one.
  write_file(folder.path() / "hostile.tsv", listing + "99\t\x1b[2J\xff\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
  child_options from_hostile;
  from_hostile.in = child_stdin::file;
  from_hostile.stdin_path = file("hostile.tsv");
  const child_result escaped = vpexplore({"plot", "-", "-o", file("h.png")}, from_hostile);
  EXPECT_EQ(escaped.exit_status(), 2);
  EXPECT_EQ(escaped.err, "vpexplore: standard input:" + next_line + ": vp is not a number: '\\x1b[2J\\xff'\n");

  // An endless input without a newline (a zero device of our own) is refused at its first kilobyte.
  const std::filesystem::path zero = folder.path() / "zero";
  REQUIRE_CHAR_DEVICE(zero, 1, 5);
  const auto start = std::chrono::steady_clock::now();
  const child_result endless = vpexplore({"plot", zero.string(), "-o", file("z.png")});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(endless.exit_status(), 2);
  // The line number is 1 because no newline ever arrives; the length limit is what ends the
  // reading.
  EXPECT_EQ(endless.err, "vpexplore: " + zero.string() + ":1: line longer than 1024 bytes\n");
}

TEST_F(ExplorerPlot, ScanWhosePictureFailsKeepsItsListing) {
  const scratch_folder empty_path;
  child_options no_gnuplot;
  no_gnuplot.environment = inherited_environment_with("PATH=" + empty_path.path().string());
  const child_result result =
      vpexplore({"scan", "--points", "6", "-o", file("scan.tsv"), "--plot", file("scan.png")}, no_gnuplot);
  // The status tells of the picture alone: the run ends with 2 although the listing is complete.
  EXPECT_EQ(result.exit_status(), 2);
  EXPECT_EQ(result.err, "vpexplore: cannot run gnuplot: No such file or directory (is gnuplot installed?)\n");
  // The same points and default options as direct.tsv in SetUp, so the two must match byte for
  // byte.
  EXPECT_EQ(read_file(file("scan.tsv")), read_file(file("direct.tsv")));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv", "scan.tsv"}));
}

}  // namespace

}  // namespace vpscan
