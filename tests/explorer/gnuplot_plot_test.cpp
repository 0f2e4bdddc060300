// How pictures are drawn: coinciding curves stay apart by dash, marker and width; lines break at
// empty slots; fonts and lines grow with the size; white background; the legend off the plot area;
// chosen axis ranges and a logarithmic s axis. Checked in the gnuplot script and in real renders.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "explorer/child_process.hpp"
#include "explorer/gnuplot_plot.hpp"
#include "explorer/plot_command.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/gnuplot_available.hpp"

namespace vpscan {

namespace {

// Checks how curves and bands become pictures, at two levels. The first tests build a plot_figure
// in memory and search the gnuplot script made from it for styles, data blocks and settings,
// without running gnuplot. The later ones draw real pictures in a scratch folder, through the plot
// subcommand or render_plot, and examine the files with short Python programs. Curves made here
// share the same points, so they lie exactly on each other and can be told apart by style alone.
// Tests that need gnuplot or PIL skip themselves when it isn't there.
plot_figure figure_with(std::size_t curves, std::vector<curve_point> points = {{0, 0.0, 0.5}, {1, 0.001, 0.25}}) {
  plot_figure figure;
  for (std::size_t i = 0; i < curves; ++i) figure.series.push_back({"curve " + std::to_string(i), points, {}});
  return figure;
}

// The word after each `key` in `text` (up to a blank or the line's end).
std::vector<std::string> all_of(const std::string& text, const std::string& key) {
  std::vector<std::string> found;
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    // In "dashtype 2 linewidth 3" the key "dashtype " gives "2". At the very end of the text
    // find_first_of returns npos, and substr then takes all that is left.
    found.push_back(text.substr(from, text.find_first_of(" \n", from) - from));
  }
  return found;
}

// The script's plot command, where the curves' styles are.
std::string plot_line(const std::string& script) { return script.substr(script.find("\nplot ")); }

// The lines of the inline data block $d<index>.
std::vector<std::string> data_lines(const std::string& script, std::size_t index) {
  const std::string start = "$d" + std::to_string(index) + " << EOD\n";
  const std::size_t from = script.find(start) + start.size();
  const std::string block = script.substr(from, script.find("EOD\n", from) - from);
  std::vector<std::string> lines;
  // A blank line comes back as an empty string and isn't dropped, because it is the mark of a
  // break that the tests look for.
  for (std::size_t at = 0; at < block.size();) {
    const std::size_t end = block.find('\n', at);
    lines.push_back(block.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST(PlotStyle, CoincidingCurvesDifferInDashMarkerAndWidth) {
  const std::string script = gnuplot_script(figure_with(4));
  const std::vector<std::string> dashes = all_of(plot_line(script), "dashtype ");
  const std::vector<std::string> markers = all_of(plot_line(script), "pointtype ");
  const std::vector<std::string> widths = all_of(plot_line(script), "linewidth ");
  ASSERT_EQ(dashes.size(), 4u);
  // A set keeps equal words once, so 4 entries mean that no two curves share a dash pattern.
  EXPECT_EQ(std::set<std::string>(dashes.begin(), dashes.end()).size(), 4u) << script;
  EXPECT_EQ(std::set<std::string>(markers.begin(), markers.end()).size(), 4u) << script;
  ASSERT_EQ(widths.size(), 4u);
  for (std::size_t i = 1; i < widths.size(); ++i) {
    // Curves are drawn in order, so with equal points a later one would hide an earlier one of the
    // same width. Falling widths leave the earlier curve visible on both sides.
    EXPECT_LT(std::stod(widths[i]), std::stod(widths[i - 1])) << "a later curve is thinner, drawn over an earlier one";
  }
}

TEST(PlotStyle, LinesBreakWhereSlotsAreEmpty) {
  // Slots jump from 1 to 3 and from 4 to 9. Each jump gives one blank line, at which gnuplot ends
  // the line piece, whatever the number of slots missing: 5 points and 2 breaks make the 7 lines
  // expected.
  const std::vector<curve_point> points = {
      {0, 0.0, 0.5}, {1, 0.001, 0.4}, {3, 0.003, 0.3}, {4, 0.004, 0.2}, {9, 0.009, 0.1}};
  EXPECT_EQ(data_lines(gnuplot_script(figure_with(1, points)), 0),
            (std::vector<std::string>{"0 0.5", "0.001 0.4", "", "0.003 0.3", "0.004 0.2", "", "0.009 0.1"}));
  // Consecutive slots, and points whose slots are not known (all 0), stay joined.
  const std::vector<curve_point> unknown = {{0, 0.0, 0.5}, {0, 0.002, 0.4}, {0, 0.007, 0.3}};
  EXPECT_EQ(data_lines(gnuplot_script(figure_with(1, unknown)), 0),
            (std::vector<std::string>{"0 0.5", "0.002 0.4", "0.007 0.3"}));
}

TEST(PlotStyle, FontsAndLinesScaleWithTheSizeOnAWhiteBackground) {
  // A picture size and format with the exact terminal line that must appear in the script.
  struct size_case {
    int width, height;
    picture_format format;
    std::string terminal;
  };
  // At 900x600 the font is 11 and the line width 1. 2400x1600 is 2.667 times that, giving 29.3 and
  // 2.67. 1800x600 is twice as wide but no higher, and stays at 11 and 1. The pdf size is in
  // inches at 100 units each, so 1800 becomes 18.00in.
  for (const size_case& c : {
           size_case{900, 600, picture_format::png,
                     "set terminal pngcairo noenhanced background rgb \"white\" size 900,600 font \"Sans,11.0\" "
                     "linewidth 1.00\n"},
           size_case{2400, 1600, picture_format::svg,
                     "set terminal svg noenhanced background rgb \"white\" size 2400,1600 font \"Sans,29.3\" "
                     "linewidth 2.67\n"},
           size_case{1800, 600, picture_format::pdf,
                     "set terminal pdfcairo noenhanced size 18.00in,6.00in font \"Sans,11.0\" linewidth 1.00\n"},
       }) {
    plot_figure figure = figure_with(1);
    figure.width = c.width;
    figure.height = c.height;
    figure.format = c.format;
    const std::string script = gnuplot_script(figure);
    EXPECT_NE(script.find(c.terminal), std::string::npos) << script;
    EXPECT_NE(script.find("set key outside"), std::string::npos) << "the legend stays off the plot area";
  }
  // `small` keeps the default size. 2700x1800 triples its markers, from 1.10 to 3.30, so they grow
  // in step with the fonts and lines.
  plot_figure small = figure_with(1), big = figure_with(1);
  big.width = 2700;
  big.height = 1800;
  EXPECT_EQ(all_of(gnuplot_script(small), "pointsize "), std::vector<std::string>{"1.10"});
  EXPECT_EQ(all_of(gnuplot_script(big), "pointsize "), std::vector<std::string>{"3.30"});
}

TEST(PlotStyle, AxisRangesAndLogScaleOnlyWhenAsked) {
  plot_figure figure = figure_with(1);
  const std::string plain = gnuplot_script(figure);
  // "range" also matches inside xrange and yrange, so one search rules out both settings.
  for (const char* setting : {"range", "logscale"}) EXPECT_EQ(plain.find(setting), std::string::npos) << setting;
  figure.axes = {plot_range{0, 0.05}, plot_range{1e-4, 0.1}, true};
  const std::string chosen = gnuplot_script(figure);
  // The numbers are compared as text: 1e-4 is printed with a two-digit exponent, as 1e-04.
  for (const char* line : {"set xrange [0:0.05]\n", "set yrange [1e-04:0.1]\n", "set logscale y\n"}) {
    EXPECT_NE(chosen.find(line), std::string::npos) << line << chosen;
  }
  // The minus signs and exponents here must not confuse the split at the colon.
  const checked<plot_range> range = parse_plot_range("-1e-3:2.5e-2");
  ASSERT_TRUE(range.ok()) << range.error();
  EXPECT_EQ(range->lo, -1e-3);
  EXPECT_EQ(range->hi, 2.5e-2);
  // Besides missing parts and reversed ends, this refuses an empty range (1:1), values that aren't
  // finite, a second colon, and spellings such as "+1" and "0x1" that strtod would take as
  // numbers.
  for (const char* bad :
       {"", ":", "1:", ":1", "1:1", "2:1", "a:1", "0:nan", "-inf:0", "+1:2", "1 :2", "0:1:2", "0x1:2"}) {
    const checked<plot_range> refused = parse_plot_range(bad);
    EXPECT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(),
              std::string("'").append(bad).append("' is not LO:HI with two finite numbers, LO below HI"));
  }
  // The result is the error message, or an empty string when the axes are fine. The same range
  // from 0 is accepted once the axis is linear, since only a logarithm has no value at 0.
  EXPECT_EQ(check_plot_axes({std::nullopt, plot_range{0, 1}, true}),
            "--yrange must lie above 0 with --logscale y (it starts at 0)");
  EXPECT_EQ(check_plot_axes({std::nullopt, plot_range{0, 1}, false}), "");
}

TEST(PlotStyle, DenseCurvesHaveAMarkerEveryFewPoints) {
  std::vector<curve_point> dense;
  for (std::size_t k = 0; k < 1000; ++k) dense.push_back({k, 1e-4 * static_cast<double>(k), 0.01});
  plot_figure figure = figure_with(1);
  figure.series.push_back({"dense", dense, {}});
  // The two-point curve keeps a marker on each point. The one with 1000 points gets a marker on
  // every 25th, which makes 40.
  EXPECT_EQ(all_of(plot_line(gnuplot_script(figure)), "pointinterval "), (std::vector<std::string>{"1", "25"}));
  EXPECT_LE(1000 / 25, max_curve_markers);
}

TEST(PlotStyle, LegendsAndTitlesWrapToThePictureWidth) {
  // "a bb" takes 4 characters and adding " ccc" would make 8, over the limit of 6, so the line
  // breaks there. The next case shows that a line of exactly the width still fits.
  EXPECT_EQ(wrapped("a bb ccc dddd", 6), "a bb\nccc\ndddd");
  EXPECT_EQ(wrapped("a bb ccc", 8), "a bb ccc");
  // A word longer than the width gets a line of its own and isn't cut, so the width is no hard
  // limit for such words.
  EXPECT_EQ(wrapped("averyveryverylongword x", 5), "averyveryverylongword\nx");
  // A line end already in the text starts the count anew: "two three" is 9 characters and fits.
  EXPECT_EQ(wrapped("one\ntwo three", 9), "one\ntwo three");
  // Each accented letter takes two bytes in UTF-8, so the text is 11 bytes but 9 characters long.
  // Counting bytes would break it.
  EXPECT_EQ(wrapped("caf\xC3\xA9 caf\xC3\xA9", 9), "caf\xC3\xA9 caf\xC3\xA9") << "characters, not bytes";
  // Every legend line of a long entry on a small picture stays within its width, one key entry a line.
  const std::string label =
      "zoomed (a_0, b_0 0.45:0.95 (200 points), beta_0, beta_1, gamma_0 0.4:0.6 (200 points)), accurate moments";
  plot_figure figure = figure_with(1);
  figure.series[0].label = label;
  figure.width = 400;
  figure.height = 300;
  const std::string script = gnuplot_script(figure);
  const std::size_t width = legend_width(figure);
  // Makes sure that the label is too long for one line; otherwise the loop below would pass
  // without any wrapping.
  EXPECT_LT(width, label.size());
  // A wrapped label is spread over several titles: its first line belongs to the curve, and the
  // others are key entries that draw nothing.
  for (const std::string& key : {std::string(" title \""), std::string("nodraw title \"")}) {
    for (std::size_t at = script.find(key); at != std::string::npos; at = script.find(key, at + 1)) {
      const std::size_t from = at + key.size();
      const std::string line = script.substr(from, script.find('"', from) - from);
      EXPECT_LE(line.size(), width) << line;
    }
  }
  // Shows that at least one such extra entry was written.
  EXPECT_NE(script.find("keyentry with lines linetype nodraw title"), std::string::npos) << script;
}

TEST(PlotStyle, BandsAreShadedUnderTheCurvesWithTheirEdgesOverThem) {
  plot_figure figure = figure_with(1);
  // A band point is slot, vp, lower and upper value. The slot isn't written to the data block; it
  // only decides where the breaks go, here between slots 1 and 3.
  figure.bands.push_back({"band", {{0, 0.0, 0.4, 0.45}, {1, 0.001, 0.2, 0.25}, {3, 0.003, 0.1, 0.1}}, {}});
  const std::string script = gnuplot_script(figure);
  const std::string plot = plot_line(script);
  // The positions in the plot command are the drawing order: what comes later is painted over what
  // came before. The fill has to come first so that it doesn't cover the curve, and the two edges
  // last so that the curve doesn't hide them.
  const std::size_t fill = plot.find("$b0 using 1:2:3 with filledcurves"), curve = plot.find("$d0 using 1:2"),
                    upper = plot.find("$b0 using 1:3 with lines"), lower = plot.find("$b0 using 1:2 with lines");
  ASSERT_NE(fill, std::string::npos) << plot;
  EXPECT_LT(fill, curve);
  EXPECT_LT(curve, upper);
  EXPECT_LT(curve, lower);
  EXPECT_NE(plot.find("fillstyle transparent solid"), std::string::npos);
  EXPECT_NE(script.find("$b0 << EOD\n0 0.4 0.45\n0.001 0.2 0.25\n\n0.003 0.1 0.1\nEOD\n"), std::string::npos)
      << "broken across the empty slot";
  // A panel: two plots in one picture, the second on a logarithmic axis over the first's vp.
  figure.panel = plot_panel{"gap U - L per slot", "U - L", {{"band", {{0, 0.0, 0.05}, {1, 0.001, 0.0}}, {}}}};
  const std::string two = gnuplot_script(figure);
  EXPECT_NE(two.find("set multiplot layout 2,1\n"), std::string::npos);
  // gnuplot sets the GPVAL variables when a plot is drawn, so this line takes the vp range of the
  // upper plot for the lower one. It has a meaning only after the first plot command.
  EXPECT_NE(two.find("set xrange [GPVAL_X_MIN:GPVAL_X_MAX]\n"), std::string::npos);
  // The point whose gap is 0 keeps its row and vp, with NaN in place of the value.
  EXPECT_NE(two.find("$p0 << EOD\n0 0.05\n0.001 NaN\nEOD\n"), std::string::npos) << "0 has no place on a log axis";
  EXPECT_NE(two.find("unset multiplot\n"), std::string::npos);
}

// --- real renders ----------------------------------------------------------------------------------

// Runs a short Python program (standard library only) on `path`; its standard output.
std::string inspect(const std::string& python, const std::string& code, const std::string& path) {
  std::string report;
  const child_outcome outcome =
      run_filter({python, "-c", code, path}, "", [&](const char* data, std::size_t n) { report.append(data, n); });
  // A failure comes back as text beginning with "failed", with the program's error output. Callers
  // test that prefix, so a report must not begin with this word itself.
  return outcome.spawn_error == 0 && outcome.exit_status == 0 ? report : "failed: " + outcome.error_output;
}

// "WIDTH HEIGHT FILL" of the SVG's background rectangle, then per curve the number of line pieces.
const char* const svg_report = R"(import sys, xml.dom.minidom as m
d = m.parse(sys.argv[1])
r = d.getElementsByTagName('rect')[0]
print(r.getAttribute('width'), r.getAttribute('height'), r.getAttribute('fill'))
for g in d.getElementsByTagName('g'):
    if g.getAttribute('id').startswith('gnuplot_plot_'):
        print(g.getAttribute('id'), sum(p.getAttribute('d').count('M') for p in g.getElementsByTagName('path')))
)";

// GoogleTest makes a new fixture object for each test, so each has its own folder and listings of
// the same name can't collide.
class PlotPicture : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return (folder.path() / name).string(); }
  // Writes a tab-separated listing with one row for each given slot. Slot 2 gets vp 2/999 =
  // 0.002002 and s 0.05 - 2/2000 = 0.049000; the parameter columns are constants. Slots left out
  // of `slots` become the gaps in the curve.
  void listing(const std::string& name, const std::vector<int>& slots) const {
    std::string text = "# slot vp s a_0 a_1 b_0 b_1 beta_0 beta_1 gamma_0 gamma_1\n";
    for (int k : slots) {
      text += std::to_string(k) + "\t" + std::to_string(k / 999.0) + "\t" + std::to_string(0.05 - k / 2000.0) +
              "\t0\t1\t1\t0\t0.5\t0.5\t0.5\t0.5\n";
    }
    write_file(file(name), text);
  }
  scratch_folder folder;
};

TEST_F(PlotPicture, SvgHasAWhiteBackgroundOneCurveEachAndBreaksAtGaps) {
  REQUIRE_GNUPLOT();
  listing("joined.tsv", {0, 1, 2, 3});
  // As many points as joined.tsv, but with a jump from slot 1 to slot 5, so the break is what
  // tells the two curves apart.
  listing("broken.tsv", {0, 1, 5, 6});
  const child_result run = vpexplore({"plot", file("joined.tsv"), file("broken.tsv"), "--size", "1200x800", "-o",
                                      file("p.svg"), "--xrange", "0:0.01", "--yrange", "1e-3:0.1", "--logscale", "y"});
  ASSERT_EQ(run.exit_status(), 0) << run.err;
  const std::string report = inspect("python3", svg_report, file("p.svg"));
  ASSERT_TRUE(report.starts_with("1200 800 #ffffff\n")) << report;
  // The word after the prefix is the curve's number. With the number and a blank added to the key,
  // as below, the word found is the count of pieces.
  const std::vector<std::string> pieces = all_of(report, "gnuplot_plot_");
  ASSERT_EQ(pieces, (std::vector<std::string>{"1", "2"})) << "one group per curve: " << report;
  const std::vector<std::string> counts = all_of(report, "gnuplot_plot_1 ");
  const std::vector<std::string> broken = all_of(report, "gnuplot_plot_2 ");
  ASSERT_TRUE(counts.size() == 1 && broken.size() == 1) << report;
  // The counts take in every path of a curve's group, so the difference between the curves is
  // tested and not a fixed number.
  EXPECT_EQ(std::stoi(broken[0]), std::stoi(counts[0]) + 1) << "the broken curve is drawn in one more piece";
}

TEST_F(PlotPicture, PngIsOpaqueWhite) {
  REQUIRE_GNUPLOT();
  listing("a.tsv", {0, 1, 2});
  ASSERT_EQ(vpexplore({"plot", file("a.tsv"), "-o", file("p.png"), "--size", "200x100"}).exit_status(), 0);
  const std::string png = read_file(file("p.png"));
  // Byte 25 is the colour type in the PNG header: 8 bytes of signature, 4 of length, 4 of chunk
  // name, 4 of width, 4 of height and 1 of bit depth come before it.
  ASSERT_GE(png.size(), 26u);
  EXPECT_EQ(png[25], 2) << "colour type RGB: no alpha channel";
  // The corner pixel, where /usr/bin/python3 has PIL (Debian's python3-pil, which matplotlib needs).
  const std::string corner =
      inspect("/usr/bin/python3", "import sys\nfrom PIL import Image\nprint(Image.open(sys.argv[1]).getpixel((0, 0)))",
              file("p.png"));
  // The check of the header byte has already run by now, so without PIL only the pixel check is
  // left out.
  if (corner.starts_with("failed")) GTEST_SKIP() << "no PIL: " << corner;
  EXPECT_EQ(corner, "(255, 255, 255)\n");
}

// Whether every pixel of the picture's outermost rows and columns is white: nothing drawn runs
// past the picture's edge.
const char* const white_edges = R"(import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert('RGB')
w, h = image.size
edge = [(x, y) for x in range(w) for y in (0, h - 1)] + [(x, y) for y in range(h) for x in (0, w - 1)]
print('white' if all(image.getpixel(p) == (255, 255, 255) for p in edge) else 'drawn at the edge')
)";

TEST_F(PlotPicture, LegendsOfLongEntriesStayInsideThePicture) {
  REQUIRE_GNUPLOT();
  listing("a.tsv", {0, 1, 2, 3});
  listing("b.tsv", {0, 2, 3});
  // The usual shape, a small picture where the long entry has little room, and a wide, low one.
  for (const char* size : {"900x600", "400x300", "1600x400"}) {
    const std::string png = file(std::string(size) + ".png");
    const child_result run = vpexplore(
        {"plot", file("a.tsv"), file("b.tsv"), "--title",
         "zoomed (a_0, b_0 0.45:0.95 (200 points), beta_0, beta_1, gamma_0 0.4:0.6 (200 points)), accurate moments",
         "--title", "whole box (100 points per axis)", "--size", size, "-o", png});
    ASSERT_EQ(run.exit_status(), 0) << run.err;
    const std::string report = inspect("/usr/bin/python3", white_edges, png);
    // Leaves the whole test, not just this size.
    if (report.starts_with("failed")) GTEST_SKIP() << "no PIL: " << report;
    EXPECT_EQ(report, "white\n") << size;
  }
}

// Per curve, the markers drawn: "gnuplot_plot_N MARKERS".
const char* const svg_markers = R"(import sys, xml.dom.minidom as m
d = m.parse(sys.argv[1])
for g in d.getElementsByTagName('g'):
    if g.getAttribute('id').startswith('gnuplot_plot_'):
        print(g.getAttribute('id'), len(g.getElementsByTagName('use')))
)";

TEST_F(PlotPicture, ADenseCurveDrawsFewMarkersOverTheOther) {
  REQUIRE_GNUPLOT();
  // Slots 0 to 999 without a gap, many more points than a curve may have markers.
  std::vector<int> slots(1000);
  for (int k = 0; k < 1000; ++k) slots[static_cast<std::size_t>(k)] = k;
  listing("dense.tsv", slots);
  listing("sparse.tsv", {0, 100, 200, 300});
  const child_result run = vpexplore({"plot", file("dense.tsv"), file("sparse.tsv"), "-o", file("p.svg")});
  ASSERT_EQ(run.exit_status(), 0) << run.err;
  const std::string report = inspect("python3", svg_markers, file("p.svg"));
  const std::vector<std::string> dense = all_of(report, "gnuplot_plot_1 "), sparse = all_of(report, "gnuplot_plot_2 ");
  ASSERT_TRUE(dense.size() == 1 && sparse.size() == 1) << report;
  EXPECT_LE(std::stoul(dense[0]), max_curve_markers + 1) << report;  // and the legend's sample
  // The lower bound catches thinning that goes too far and leaves the curve almost without
  // markers.
  EXPECT_GE(std::stoul(dense[0]), max_curve_markers / 2) << report;
  // Four points and the sample in the legend: a sparse curve isn't thinned, even next to a dense
  // one.
  EXPECT_EQ(std::stoul(sparse[0]), 4u + 1) << report;
}

// A gnuplot that never ends (here a script that sleeps) is killed at the time limit, and the
// reason says so; the caller keeps its old picture.
TEST_F(PlotPicture, AGnuplotThatNeverEndsIsStoppedAtTheTimeLimit) {
  const std::string hanging = file("gnuplot");
  // exec replaces the shell by sleep in the same process, so stopping the child stops the sleep as
  // well and leaves no process behind.
  write_file(hanging, "#!/bin/sh\nexec sleep 600\n");
  // Without the execute bit the script couldn't be started, and the test would see a different
  // error.
  ASSERT_EQ(::chmod(hanging.c_str(), 0755), 0);
  std::FILE* out = std::fopen(file("p.svg").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // The last two arguments are the program to run and the limit in seconds. The result is the
  // reason for a failure, and an empty string when the picture was drawn.
  const std::string problem = render_plot(figure_with(1), out, hanging, 0.25);
  std::fclose(out);
  EXPECT_EQ(problem, hanging + " did not finish within 0.25 s and was stopped");
}

// gnuplot runs with --default-settings: an initialisation file in the user's home is not read.
TEST_F(PlotPicture, TheUsersGnuplotInitialisationFileIsNotRun) {
  REQUIRE_GNUPLOT();
  // If gnuplot read this file, `set print` would create the file "ran" in the folder. That file is
  // the evidence looked for at the end.
  write_file(file(".gnuplot"), "set print '" + file("ran") + "'\nprint 'the initialisation file ran'\n");
  const char* home = std::getenv("HOME");
  // HOME is copied into a string because the pointer from getenv may no longer be valid after
  // setenv. The optional keeps a variable that wasn't set apart from one that is empty.
  const std::optional<std::string> saved = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
  ::setenv("HOME", folder.path().c_str(), 1);
  plot_figure figure = figure_with(1);
  figure.format = picture_format::svg;
  std::FILE* out = std::fopen(file("p.svg").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string problem = render_plot(figure, out);
  std::fclose(out);
  // The environment belongs to the whole test process, so HOME is put back before the results are
  // checked and later tests see the old value.
  if (saved) {
    ::setenv("HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  EXPECT_EQ(problem, "");
  EXPECT_FALSE(std::filesystem::exists(file("ran")));
}

TEST_F(PlotPicture, APanelWithNothingAboveZeroStillDraws) {
  REQUIRE_GNUPLOT();
  plot_figure figure = figure_with(1);
  figure.format = picture_format::svg;
  // One gap is 0 and the other slightly negative, so the logarithmic panel has no value that it
  // can place. The picture must still be drawn, with the panel's title in it.
  figure.panel = plot_panel{"gap U - L per slot", "U - L", {{"band", {{0, 0.0, 0.0}, {1, 0.001, -1e-9}}, {}}}};
  const std::string path = file("panel.svg");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const std::string problem = render_plot(figure, out);
  std::fclose(out);
  EXPECT_EQ(problem, "");
  EXPECT_NE(read_file(path).find("<text>gap U - L per slot</text>"), std::string::npos);
}

// Needs no gnuplot, as the axes are refused before anything is drawn.
TEST_F(PlotPicture, LogScaleNeedsARangeAboveZero) {
  listing("a.tsv", {0, 1});
  const child_result run =
      vpexplore({"plot", file("a.tsv"), "-o", file("p.svg"), "--yrange", "0:0.1", "--logscale", "y"});
  EXPECT_EQ(run.exit_status(), 2);
  EXPECT_EQ(run.err, "vpexplore: --yrange must lie above 0 with --logscale y (it starts at 0)\n");
  // Only the listing is in the folder: a refused command leaves no p.svg behind, not even an empty
  // one.
  EXPECT_EQ(folder.names(), std::vector<std::string>{"a.tsv"});
}

}  // namespace

}  // namespace vpscan
