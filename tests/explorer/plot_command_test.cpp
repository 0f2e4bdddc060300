// The plot command: figure composition, real gnuplot renders checked by their bytes (PNG header, SVG
// as XML, PDF signature) and every refusal path, in process; then vpexplore plot and scan --plot as
// run from the command line: listings become pictures, a scan's own picture is the one its json
// listing would give, and every refusal is one line, status 2 (1 for a picture that cannot be
// written) and no picture (a bad --plot target before the sweep starts).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "explorer/child_process.hpp"
#include "explorer/plot_command.hpp"
#include "io/curve.hpp"
#include "io/listing.hpp"
#include "tests/support/bits.hpp"
#include "tests/support/explorer_support.hpp"
#include "tests/support/gnuplot_available.hpp"
#include "tests/support/listing_samples.hpp"
#include "tests/support/private_nodes.hpp"

namespace vpscan {

namespace {

// A fresh empty folder of the paths given as strings, removed at the end of the test.
class temp_dir {
 public:
  // mkdtemp writes the final name over the X's inside `pattern`, hence the mutable data(). An
  // unset or empty TMPDIR falls back to /tmp. If the folder cannot be made, the path stays empty,
  // which PlotRender::SetUp turns into a failure.
  temp_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/plot_command_test-XXXXXX";
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  // rmdir removes an empty folder and unlink does not remove folders, so the cleanup is complete
  // only as long as a test puts plain files here and no subfolder.
  ~temp_dir() {
    for (const std::string& name : names()) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The entries without "." and "..", sorted by the set, so that tests can compare them with a
  // literal list whatever order readdir returns. A folder that cannot be opened gives an empty
  // set.
  std::set<std::string> names() const {
    std::set<std::string> out;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") out.insert(name);
      }
      ::closedir(dir);
    }
    return out;
  }

 private:
  std::string path_;
};

// A stat that fails for any reason counts as absent; symbolic links are followed.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Runs python3 on an SVG: one line "series ID PATHS" per plotted series, then "text CONTENT" per text element.
bool inspect_svg(const std::string& path, std::string& report) {
  // The report is written as UTF-8 bytes through sys.stdout.buffer, so titles outside ASCII do not
  // depend on the locale. XML that does not parse raises an exception, which makes python3 exit
  // with a nonzero status and inspect_svg return false.
  static const char* const code = R"(import sys, xml.dom.minidom as m
d = m.parse(sys.argv[1])
def text(n):
    return ''.join(c.data if c.nodeType == c.TEXT_NODE else text(c) for c in n.childNodes)
out = []
for g in d.getElementsByTagName('g'):
    if g.getAttribute('id').startswith('gnuplot_plot_'):
        out.append('series %s %d' % (g.getAttribute('id'), len(g.getElementsByTagName('path'))))
for t in d.getElementsByTagName('text'):
    out.append('text ' + text(t))
sys.stdout.buffer.write(('\n'.join(out) + '\n').encode('utf-8'))
)";
  report.clear();
  // The output arrives in pieces of any length, so each is appended. Both conditions are needed:
  // spawn_error tells that python3 could not be started, exit_status that the script failed.
  const child_outcome outcome =
      run_filter({"python3", "-c", code, path}, "", [&](const char* data, std::size_t n) { report.append(data, n); });
  return outcome.spawn_error == 0 && outcome.exit_status == 0;
}

// The caller makes sure that at + 4 bytes exist. The cast to unsigned char keeps bytes above 0x7f
// from being sign-extended into the higher bits. Example: 00 00 03 84 gives 0x384, which is 900.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// --- figure composition ---------------------------------------------------------------------------

TEST(PlotFigure, TitleKeepsSharedScanPhrasesAndLegendsTheRest) {
  // The second member of a curve holds the phrases that describe its scan. figure_of puts the
  // phrases shared by all curves into the title and the remaining ones in parentheses after the
  // curve's name.
  const curve direct{"direct.json", scan_description(100, 1000, "direct"), {{0, 0, 1}}};
  const curve crossed{"crossed.json", scan_description(100, 1000, "crossed"), {{0, 0, 1}}};
  const curve plain{"plain.tsv", {}, {{0, 0, 1}}};

  // With a single curve every phrase is shared, so the title takes them all and the legend keeps
  // the bare name.
  plot_figure one = figure_of({direct}, 900, 600, picture_format::svg);
  EXPECT_EQ(one.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  EXPECT_EQ(one.series.at(0).label, "direct.json");
  EXPECT_EQ(one.x_label, "vp");
  EXPECT_EQ(one.y_label, "smallest s");

  // The pairing differs, so it leaves the title and tells the two curves apart in the legend.
  plot_figure both = figure_of({direct, crossed}, 900, 600, picture_format::svg);
  EXPECT_EQ(both.title, "smallest s per vp slot: 100 points per axis, 1000 slots");
  EXPECT_EQ(both.series.at(0).label, "direct.json (direct pairing)");
  EXPECT_EQ(both.series.at(1).label, "crossed.json (crossed pairing)");

  const curve accurate{"accurate.json", scan_description(100, 1000, "direct", "accurate"), {{0, 0, 1}}};
  // Strict moments are the unnamed default: the description has no phrase for them, so a strict
  // scan's title says nothing about moments.
  EXPECT_EQ(scan_description(100, 1000, "direct", "strict"), scan_description(100, 1000, "direct"));
  plot_figure one_accurate = figure_of({accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(one_accurate.title,
            "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing, accurate moments");
  // Beside an accurate curve the strict one must be named after all, so its label gets "(strict
  // moments)" although its own description holds no such phrase.
  plot_figure modes = figure_of({direct, accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(modes.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  EXPECT_EQ(modes.series.at(0).label, "direct.json (strict moments)");
  EXPECT_EQ(modes.series.at(1).label, "accurate.json (accurate moments)");
  plot_figure both_accurate = figure_of({accurate, accurate}, 900, 600, picture_format::svg);
  EXPECT_EQ(both_accurate.series.at(0).label, "accurate.json");

  // A listing without a description shares nothing, so the title falls back to the general heading
  // and all the phrases of the other curve move to its label.
  plot_figure mixed = figure_of({plain, direct}, 900, 600, picture_format::svg);
  EXPECT_EQ(mixed.title, "smallest s per vp slot");
  EXPECT_EQ(mixed.series.at(0).label, "plain.tsv");
  EXPECT_EQ(mixed.series.at(1).label, "direct.json (100 points per axis, 1000 slots, direct pairing)");
}

TEST(PlotFigure, ZoomedScansSayWhatWasZoomed) {
  // The phrases come in a fixed order: axes, vp window, slots, pairing, moments. Axes with equal
  // range and count share one phrase (a_0 and b_0), an axis held at one value reads "gamma_0 =
  // 0.5", and an axis left at its full range is named by its count alone.
  EXPECT_EQ(scan_description(zoomed_settings()),
            (std::vector<std::string>{"a_0, b_0 0:0.1 (200 points)", "beta_1 0.9:1 (100 points)", "gamma_0 = 0.5",
                                      "100 points on beta_0", "vp window 0.07:0.0834", "1000 slots", "crossed pairing",
                                      "accurate moments"}));
  // The whole box at one count keeps today's phrases; a window alone adds its phrase.
  EXPECT_EQ(scan_description(uniform_settings(100, 1000)), scan_description(100, 1000, "direct"));
  sweep_settings window = uniform_settings(100, 1000);
  window.vp_lo = 0.0, window.vp_hi = 0.0834;
  EXPECT_EQ(scan_description(window),
            (std::vector<std::string>{"100 points per axis", "vp window 0:0.0834", "1000 slots", "direct pairing"}));
  // Full axes of different counts are grouped by count, in axis order.
  sweep_settings uneven = uniform_settings(30, 10);
  // beta_0 is fixed by giving it one point with equal ends. a_0 and beta_1 keep the 30 points of
  // uniform_settings, and b_0 and gamma_0 get 7; the group of 30 comes first because a_0 precedes
  // b_0.
  uneven.axes[axis_b_0].count = 7, uneven.axes[axis_gamma_0].count = 7, uneven.axes[axis_beta_0] = {0.2, 0.2, 1};
  EXPECT_EQ(scan_description(uneven),
            (std::vector<std::string>{"beta_0 = 0.2", "30 points on a_0, beta_1", "7 points on b_0, gamma_0",
                                      "10 slots", "direct pairing"}));

  // Two scans of the same box, one zoomed in vp: the title keeps what they share.
  const curve full{"full.json", scan_description(uniform_settings(100, 1000)), {{0, 1}}};
  const curve zoom{"zoom.json", scan_description(window), {{0, 1}}};
  const plot_figure both = figure_of({full, zoom}, 900, 600, picture_format::svg);
  EXPECT_EQ(both.title, "smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing");
  // All phrases of the full scan are also in the zoomed one, so nothing is left for its label; the
  // window is in one scan only and stays with that scan.
  EXPECT_EQ(both.series.at(0).label, "full.json");
  EXPECT_EQ(both.series.at(1).label, "zoom.json (vp window 0:0.0834)");
}

// A frontier listing of slots 0 to 3 (slot 2 empty) and a scan listing over the same slots.
any_listing frontier_listing_of(const std::string& title) {
  // The rows cover all four slots, while curve.points holds the three slots that have a point. An
  // index into the rows is therefore a slot number, but an index into the points is not: points[2]
  // is slot 3.
  any_listing band;
  band.curve.title = title;
  band.frontier.emplace();
  // The slot width. Slot k is centred on k * w, so slot 1 runs from 0.0005 to 0.0015 and slot 0
  // starts below zero.
  const double w = 0.001;
  for (std::uint64_t k = 0; k < 4; ++k) {
    frontier_row row;
    row.slot = k;
    row.vp_low = (static_cast<double>(k) - 0.5) * w, row.vp_high = (static_cast<double>(k) + 0.5) * w;
    row.status = k == 2 ? slot_status::empty : slot_status::certified;
    // An empty slot has an infinite lower bound and no point; the others get about 0.05, 0.04 and
    // 0.02 for slots 0, 1 and 3.
    row.lower = k == 2 ? HUGE_VAL : 0.05 - 0.01 * static_cast<double>(k);
    if (k != 2) {
      listing_row point;
      point.slot = k;
      // The values start with vp and s. With s at lower + 1e-9 the gap between the bounds is tiny
      // but not zero, so a panel that drew zeros would be noticed.
      point.values = {static_cast<double>(k) * w, row.lower + 1e-9, 0.1, 0.9, 0.2, 0.8, 0.5, 0.5, 0.5, 0.5};
      row.point = point;
      band.curve.points.push_back({k, point.values[0], point.values[1]});
    }
    band.frontier->rows.push_back(row);
  }
  return band;
}

// Slots 0 to 2 with s of 0.06, 0.05 and 0.04, which lies above the frontier's lower bound in slots
// 0 and 1. `vp_shift` moves each vp without changing its slot number: 0 keeps the points at the
// slot centres, while a shift beyond 0.0005 takes them out of the slot they claim.
any_listing scan_listing_of(const std::string& title, double vp_shift) {
  any_listing grid;
  grid.curve.title = title;
  for (std::uint64_t k : {0u, 1u, 2u}) {
    listing_row row;
    row.slot = k;
    row.values = {static_cast<double>(k) * 0.001 + vp_shift,
                  0.06 - 0.01 * static_cast<double>(k),
                  0,
                  1,
                  0,
                  1,
                  0.5,
                  0.5,
                  0.5,
                  0.5};
    grid.rows.push_back(row);
    grid.curve.points.push_back({k, row.values[0], row.values[1]});
  }
  return grid;
}

TEST(PlotFigure, FrontierListingsAreBandsWithAPanelOfTheirGapOrOfTheGridsExcess) {
  const any_listing band = frontier_listing_of("band.csv"), grid = scan_listing_of("grid.tsv", 0);
  // Without a panel the two kinds of listing still go to different places: the frontier becomes a
  // band with a lower and an upper edge, the scan an ordinary series.
  checked<plot_figure> plain = figure_of_listings({band, grid}, plot_panel_kind::none, 900, 600, picture_format::svg);
  ASSERT_TRUE(plain.ok()) << plain.error();
  ASSERT_EQ(plain->bands.size(), 1u);
  EXPECT_EQ(plain->bands[0].label, "band.csv: band L..U");
  // An assertion that stops the test, because points[2] is read below. It is slot 3, as the empty
  // slot 2 is left out.
  ASSERT_EQ(plain->bands[0].points.size(), 3u) << "the slots with a point";
  EXPECT_EQ(plain->bands[0].points[2].slot, 3u);
  // The comparison is exact, so the expected values are formed by the same subtraction and
  // addition that frontier_listing_of uses, not written as 0.02.
  EXPECT_EQ(plain->bands[0].points[2].lower, 0.05 - 0.03);
  EXPECT_EQ(plain->bands[0].points[2].upper, 0.05 - 0.03 + 1e-9);
  ASSERT_EQ(plain->series.size(), 1u);
  EXPECT_EQ(plain->series[0].label, "grid.tsv");
  EXPECT_FALSE(plain->panel.has_value());

  checked<plot_figure> gap = figure_of_listings({band, grid}, plot_panel_kind::gap, 900, 600, picture_format::svg);
  ASSERT_TRUE(gap.ok()) << gap.error();
  ASSERT_TRUE(gap->panel.has_value());
  ASSERT_EQ(gap->panel->series.size(), 1u);
  for (const curve_point& p : gap->panel->series[0].points) {
    // Indexing by slot works because frontier_listing_of gives each slot a row, including the
    // empty one.
    const frontier_row& row = band.frontier->rows[p.slot];
    EXPECT_TRUE(same_bits(p.s, row.upper() - row.lower)) << p.slot;
  }

  // Here the scan comes first: the excess panel finds the frontier listing by its kind, not by its
  // position.
  checked<plot_figure> excess =
      figure_of_listings({grid, band}, plot_panel_kind::excess, 900, 600, picture_format::svg);
  ASSERT_TRUE(excess.ok()) << excess.error();
  ASSERT_EQ(excess->panel->series.size(), 1u);
  const std::vector<curve_point>& over = excess->panel->series[0].points;
  ASSERT_EQ(over.size(), 2u) << "slot 2 has no L: it is empty in the frontier";
  // The excess is the scan's s minus the frontier's L, compared bit by bit. The next expectation
  // repeats the arithmetic of both helpers, (0.06 - 0.01) - (0.05 - 0.01), because a rounded
  // literal could differ in the last bit.
  EXPECT_TRUE(same_bits(over[0].s, 0.06 - 0.05));
  EXPECT_TRUE(same_bits(over[1].s, (0.06 - 0.01) - (0.05 - 0.01)));

  struct refused {
    std::vector<any_listing> listings;
    plot_panel_kind panel;
    std::string reason;
  };
  // In the third case the shift of 0.0021 puts slot 0 at vp 0.0021, while the frontier's slot 0
  // ends at 0.0005. The slot numbers agree, so it is the vp that reveals the different grid.
  for (const refused& r : std::vector<refused>{
           {{grid}, plot_panel_kind::gap, "a panel needs a frontier listing to draw (vpexplore frontier's output)"},
           {{band}, plot_panel_kind::excess, "an excess panel needs a scan listing beside the frontier listing"},
           {{band, scan_listing_of("other.tsv", 0.0021)},
            plot_panel_kind::excess,
            "other.tsv: slot 0 has vp 0.0021, outside the frontier's slot -5e-04:5e-04 in band.csv: the listings do "
            "not share their slots"},
       }) {
    checked<plot_figure> figure = figure_of_listings(r.listings, r.panel, 900, 600, picture_format::svg);
    ASSERT_FALSE(figure.ok());
    EXPECT_EQ(figure.error(), r.reason);
  }
}

TEST(PlotFigure, PictureSizeParsing) {
  const checked<picture_size> size = parse_picture_size("1000x700");
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(size->width, 1000);
  EXPECT_EQ(size->height, 700);
  // Each side must be plain digits: signs, spaces, an exponent, a capital X and a third side are
  // refused. "10x700" is below the lower limit of 16 and "1000x10001" just above the upper one of
  // 10000.
  for (const char* bad : {"", "1000", "x700", "1000x", "1000x700x3", "-10x700", "+10x700", "10x700", "1000x10001",
                          "1000X700", "1000 x700", "1e3x700"}) {
    const checked<picture_size> refused = parse_picture_size(bad);
    EXPECT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error(), std::string("'").append(bad).append("' is not WIDTHxHEIGHT with each side 16 to 10000"));
  }
}

// --- rendering ------------------------------------------------------------------------------------

class PlotRender : public ::testing::Test {
 protected:
  // The check on the path comes first: with an empty one, file("a.tsv") would be "/a.tsv" in the
  // root folder.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    write_file(dir.file("a.tsv"), small_listing);
    write_file(dir.file("b.tsv"), header + row("0", "0", "0.75") + row("5", "0.005005", "0.5"));
  }
  // Two listings and an output in the test's folder; the size and the program keep the defaults of
  // plot_request. The tests change what they need in the returned copy.
  plot_request request(const std::string& output) const {
    plot_request r;
    r.inputs = {dir.file("a.tsv"), dir.file("b.tsv")};
    r.picture.output = dir.file(output);
    return r;
  }
  // Clears the text of the previous run first, so a test that draws several times compares each
  // run's own messages.
  int run(const plot_request& r) {
    errors.str("");
    return run_plot(r, errors);
  }
  // GoogleTest builds a new fixture for each test, so each test starts from a folder that holds
  // just the two listings of SetUp.
  temp_dir dir;
  std::ostringstream errors;
};

TEST_F(PlotRender, PngHasTheAskedSize) {
  REQUIRE_GNUPLOT();
  // An empty size leaves the request as it is and so checks the default of 900 by 600.
  for (const auto& [size, width, height] : {std::tuple{"", 900u, 600u}, std::tuple{"1000x700", 1000u, 700u}}) {
    // The capitals check that the extension is recognised whatever its case.
    plot_request r = request("frontier.PNG");
    if (*size != '\0') {
      const checked<picture_size> parsed = parse_picture_size(size);
      ASSERT_TRUE(parsed.ok()) << parsed.error();
      r.picture.width = parsed->width, r.picture.height = parsed->height;
    }
    ASSERT_EQ(run(r), 0) << errors.str();
    EXPECT_EQ(errors.str(), "");
    const std::string png = read_file(r.picture.output);
    // A PNG starts with 8 signature bytes, then the 4-byte length of the first chunk, its type
    // IHDR at 12, the width at 16 and the height at 20. The last field ends at byte 24, which is
    // the length required before the reads below.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big_endian(png, 16), width);
    EXPECT_EQ(big_endian(png, 20), height);
  }
  // The exact set of names also shows that no temporary file is left beside the picture.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", "frontier.PNG"}));
}

TEST_F(PlotRender, SvgIsXmlWithAPathPerCurveAndTheLegend) {
  REQUIRE_GNUPLOT();
  plot_request r = request("frontier.svg");
  // One title for two listings: titles are matched in order, and b.tsv, which gets none, keeps its
  // file name in the legend.
  r.titles = {"first"};
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report)) << report;
  EXPECT_NE(report.find("series gnuplot_plot_1 "), std::string::npos) << report;
  EXPECT_NE(report.find("series gnuplot_plot_2 "), std::string::npos) << report;
  // A third series would mean that something other than the two listings was plotted. The two
  // checks after it refuse a series whose group exists but holds no path, that is, a curve with a
  // legend entry and no line.
  EXPECT_EQ(report.find("series gnuplot_plot_3 "), std::string::npos) << report;
  EXPECT_EQ(report.find("series gnuplot_plot_1 0\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("series gnuplot_plot_2 0\n"), std::string::npos) << report;
  for (const char* text :
       {"text smallest s per vp slot\n", "text first\n", "text b.tsv\n", "text vp\n", "text smallest s\n"}) {
    EXPECT_NE(report.find(text), std::string::npos) << text << report;
  }
}

TEST_F(PlotRender, JsonListingTitlesThePictureWithTheScan) {
  REQUIRE_GNUPLOT();
  std::string text = json_listing({json_row("0", "0", "0.5"), json_row("1", "0.001", "0.25")});
  // The sample listing names the crossed pairing. Changing it in the text shows that the title
  // follows what the file says.
  text.replace(text.find("crossed"), 7, "direct");
  write_file(dir.file("scan.json"), text);
  plot_request r = request("scan.svg");
  r.inputs = {dir.file("scan.json")};
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report));
  EXPECT_NE(report.find("text smallest s per vp slot: 100 points per axis, 1000 slots, direct pairing\n"),
            std::string::npos)
      << report;
}

TEST_F(PlotRender, PdfStartsWithItsSignature) {
  REQUIRE_GNUPLOT();
  const plot_request r = request("frontier.pdf");
  ASSERT_EQ(run(r), 0) << errors.str();
  EXPECT_EQ(read_file(r.picture.output).substr(0, 5), "%PDF-");
}

TEST_F(PlotRender, UserTitlesAreTextNeverScript) {
  REQUIRE_GNUPLOT();
  // Both titles carry a touch command for this file, one in backticks and one in a system() call.
  // If either were run as a command and not drawn as text, the file would exist afterwards.
  const std::string marker = dir.file("ran");
  plot_request r = request("titles.svg");
  // The first title holds a backslash followed by n, which must stay two characters, and then a
  // real line break, which splits the title into two text elements. The second tries to close a
  // single-quoted string and holds two bytes that cannot be drawn.
  r.titles = {"say \"hi\" it's C:\\dir\\ \\n\nsecond `touch " + marker + "` @d0 $d0 <&>",
              "'; system('touch " + marker + "'); '\xff\x01 caf\xC3\xA9"};
  ASSERT_EQ(run(r), 0) << errors.str();
  EXPECT_FALSE(exists(marker));
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report)) << report;
  // The byte 0xff is not valid UTF-8 and 0x01 is a control character, so each is drawn as '?',
  // while the valid two-byte character after them is kept.
  for (const std::string& text :
       {std::string("text say \"hi\" it's C:\\dir\\ \\n\n"), "text second `touch " + marker + "` @d0 $d0 <&>\n",
        "text '; system('touch " + marker + "'); '?? caf\xC3\xA9\n"}) {
    EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
  }
}

TEST_F(PlotRender, AwkwardFileNamesAreJustNames) {
  REQUIRE_GNUPLOT();
  // Both names start with '-' and hold spaces and quotes; the input also has '$' and backticks.
  // The legend must show the input's name unchanged and the folder must hold exactly the named
  // output.
  const std::string input = "-in 'q' \"dq\" $x `y` b.tsv";
  const std::string output = "-out \"x\" 'y' z.svg";
  write_file(dir.file(input), small_listing);
  plot_request r;
  r.inputs = {dir.file(input)};
  r.picture.output = dir.file(output);
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(dir.file(output), report)) << report;
  EXPECT_NE(report.find("text " + input + "\n"), std::string::npos) << report;
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", input, output}));

  write_file(dir.file(input), header + "0\t0\n");
  EXPECT_EQ(run(r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: " + dir.file(input) + ":2: expected 11 tab-separated fields, found 2\n");
}

TEST_F(PlotRender, DashReadsStandardInput) {
  REQUIRE_GNUPLOT();
  // run_plot works inside this process, so its standard input is replaced for the length of the
  // call. The original descriptor is kept by dup and put back before returning; otherwise later
  // tests would go on reading from the removed file.
  const auto with_stdin = [&](const std::string& text, const plot_request& r) {
    write_file(dir.file("stdin"), text);
    const int saved = ::dup(STDIN_FILENO);
    const int fd = ::open(dir.file("stdin").c_str(), O_RDONLY);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
    const int status = run(r);
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
    ::unlink(dir.file("stdin").c_str());
    return status;
  };
  plot_request r = request("stdin.svg");
  r.inputs = {"-"};
  ASSERT_EQ(with_stdin(small_listing, r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(r.picture.output, report));
  EXPECT_NE(report.find("text standard input\n"), std::string::npos) << report;
  // The same listing text with a bad number: the message says "standard input" where it would
  // otherwise give the file's path.
  EXPECT_EQ(with_stdin(header + row("0", "x", "1"), r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: standard input:2: vp is not a number: 'x'\n");
}

TEST_F(PlotRender, RefusalsExitTwoWithOneLineAndLeaveNoFile) {
  const std::string a = dir.file("a.tsv");
  // The last rows put ordinary programs in gnuplot's place to reach the failures of the render
  // itself: one that does not exist, one that exits with status 1, and one that succeeds but
  // prints something that is no picture.
  const struct {
    std::string output;
    std::vector<std::string> inputs;
    std::vector<std::string> titles;
    int width;
    std::string gnuplot;
    std::string message;
  } cases[] = {
      {"out.jpg",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file("out.jpg") + "': the name must end in .png, .svg, .pdf or .html"},
      {"png",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file("png") + "': the name must end in .png, .svg, .pdf or .html"},
      {".png",
       {a},
       {},
       900,
       "gnuplot",
       "cannot tell the picture format of '" + dir.file(".png") + "': the name must end in .png, .svg, .pdf or .html"},
      {"out.png", {a}, {}, 15, "gnuplot", "picture size 15x600 is out of range (16 to 10000 pixels a side)"},
      {"out.png", {}, {}, 900, "gnuplot", "no listing to plot"},
      {"out.png", {a}, {"x", "y"}, 900, "gnuplot", "2 titles for 1 listing"},
      {"out.png",
       {a, dir.file("missing.tsv")},
       {},
       900,
       "gnuplot",
       dir.file("missing.tsv") + ": No such file or directory"},
      {"out.png", {dir.path()}, {}, 900, "gnuplot", dir.path() + ": Is a directory"},
      {"out.png",
       {a},
       {},
       900,
       "vpscan-no-such-gnuplot",
       "cannot run vpscan-no-such-gnuplot: No such file or directory (is gnuplot installed?)"},
      {"out.png", {a}, {}, 900, "false", "false failed (exit status 1)"},
      {"out.png", {a}, {}, 900, "echo", "echo's output is not a PNG picture"},  // it prints its argument, --default-settings
  };
  for (const auto& c : cases) {
    plot_request r;
    r.inputs = c.inputs;
    r.titles = c.titles;
    // The height is 600 in every case, which is why the refused width of 15 is reported as 15x600.
    r.picture = {dir.file(c.output), c.width, 600, c.gnuplot};
    EXPECT_EQ(run(r), 2) << c.message;
    EXPECT_EQ(errors.str(), "vpexplore: " + c.message + "\n");
    // Checked after each case, so neither a picture nor a leftover of a failed render may remain
    // for the next one.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv"})) << c.message;
  }
  // A picture that cannot be written is a failed write, status 1, found before any listing is read.
  plot_request r;
  // The listing is missing as well, which gives status 2 when it is the first problem met, as in
  // the table above. Status 1 and the message about the output show that the target is tried
  // first.
  r.inputs = {dir.file("missing.tsv")};
  r.picture.output = dir.file("no-such-dir/out.png");
  EXPECT_EQ(run(r), 1);
  EXPECT_EQ(errors.str(),
            "vpexplore: cannot write " + dir.file("no-such-dir/out.png") + ": No such file or directory\n");
}

TEST_F(PlotRender, FailedRenderKeepsTheOldPicture) {
  REQUIRE_GNUPLOT();
  const std::string old_picture = "an older picture";
  write_file(dir.file("keep.svg"), old_picture);
  plot_request r = request("keep.svg");
  // A header without rows is a valid listing with no points, so the refusal comes from having
  // nothing to draw and not from reading the file.
  write_file(dir.file("empty.tsv"), header);
  r.inputs = {dir.file("empty.tsv")};
  EXPECT_EQ(run(r), 2);
  EXPECT_EQ(errors.str(), "vpexplore: nothing to plot: no curve has a point\n");

  // A program that exits at once without reading: a script far larger than a pipe's buffer must
  // neither block nor kill this process with SIGPIPE.
  curve big{"big", {}, {}};
  // 200000 points make a script of several hundred kilobytes at the least, while a pipe's buffer
  // on Linux is 64 KiB by default, so the writer is still busy when the program ends.
  for (int i = 0; i < 200000; ++i) big.points.push_back({static_cast<std::size_t>(i), i * 1e-6, 1.0 / (i + 1)});
  errors.str("");
  // "true" exits with status 0 and prints nothing. Success of the program alone is not enough: an
  // empty output must not replace the old picture.
  EXPECT_EQ(plot_curves({big}, {dir.file("keep.svg"), 900, 600, "true"}, errors), 2);
  EXPECT_EQ(errors.str(), "vpexplore: true wrote no picture\n");

  // A program that reads everything and fails.
  errors.str("");
  EXPECT_EQ(plot_curves({big}, {dir.file("keep.svg"), 900, 600, "false"}, errors), 2);
  // After three failed renders the old bytes are still there, and the folder holds nothing new
  // besides the empty listing.
  EXPECT_EQ(read_file(dir.file("keep.svg")), old_picture);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a.tsv", "b.tsv", "empty.tsv", "keep.svg"}));

  // An empty curve next to a real one still gets its legend entry.
  r.inputs = {dir.file("empty.tsv"), dir.file("a.tsv")};
  // The same output name now succeeds and replaces the old picture. One curve with a point is
  // enough for a drawing.
  ASSERT_EQ(run(r), 0) << errors.str();
  std::string report;
  ASSERT_TRUE(inspect_svg(dir.file("keep.svg"), report));
  EXPECT_NE(report.find("text empty.tsv\n"), std::string::npos) << report;
  EXPECT_NE(report.find("text a.tsv\n"), std::string::npos) << report;
}

// --- vpexplore plot and scan --plot, run as the built binary ----------------------------------------

// A PNG signature and an IHDR of the given size.
void expect_png(const std::string& png, std::uint32_t width, std::uint32_t height) {
  // A fatal assertion leaves this function but not the test that called it. It is still needed
  // here, because substr and big_endian below read up to byte 24.
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png, 16), width);
  EXPECT_EQ(big_endian(png, 20), height);
}

class ExplorerPlot : public ::testing::Test {
 protected:
  // Both listings come from the built program and serve as references: later tests compare the
  // bytes of new scans with them. direct.tsv uses the defaults for pairing, moments and format;
  // crossed.json sets all three, and its format is the one that carries a description of the scan.
  void SetUp() override {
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
  // The titles go to the listings in the order given. The size is far from the default, so a
  // --size that was ignored would show in the IHDR.
  const child_result drawn = vpexplore({"plot", file("direct.tsv"), file("crossed.json"), "-o", file("frontier.png"),
                                        "--title", "direct", "--title", "crossed", "--size", "320x200"});
  EXPECT_EQ(drawn.exit_status(), 0);
  EXPECT_EQ(drawn.out, "");
  EXPECT_EQ(drawn.err, "");
  expect_png(read_file(file("frontier.png")), 320, 200);

  const child_result plain = vpexplore({"plot", file("direct.tsv"), "-o", file("plain.png")});
  EXPECT_EQ(plain.exit_status(), 0);
  // Without --size the command line gives the same 900 by 600 as the request's own default.
  expect_png(read_file(file("plain.png")), 900, 600);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv", "frontier.png", "plain.png"}));
}

TEST_F(ExplorerPlot, DashIsStandardInputAndDoubleDashPassesADashedName) {
  REQUIRE_GNUPLOT();
  // The child's standard input is the json listing. Its description survives the lack of a file
  // name: the title still tells the points, slots, pairing and moments, and the legend says
  // "standard input".
  child_options from_json;
  from_json.in = child_stdin::file;
  from_json.stdin_path = file("crossed.json");
  const child_result piped = vpexplore({"plot", "-", "-o", file("piped.svg")}, from_json);
  EXPECT_EQ(piped.exit_status(), 0) << piped.err;
  const std::string svg = read_file(file("piped.svg"));
  EXPECT_NE(svg.find("<text>standard input</text>"), std::string::npos);
  EXPECT_NE(svg.find("smallest s per vp slot: 6 points per axis, 1000 slots, crossed pairing, accurate moments"),
            std::string::npos);

  write_file(folder.path() / "-dashed.tsv", read_file(file("direct.tsv")));
  const child_result dashed = vpexplore({"plot", "-o", file("dashed.svg"), "--", file("-dashed.tsv")});
  EXPECT_EQ(dashed.exit_status(), 0) << dashed.err;
  EXPECT_NE(read_file(file("dashed.svg")).find("<text>-dashed.tsv</text>"), std::string::npos);
}

TEST_F(ExplorerPlot, ScanPlotWritesTheNormalOutputAndThePictureOfItsListing) {
  REQUIRE_GNUPLOT();
  const child_result plain = vpexplore({"scan", "--points", "6"});
  const child_result with_plot = vpexplore({"scan", "--points", "6", "--plot", file("scan.png")});
  EXPECT_EQ(with_plot.exit_status(), 0);
  EXPECT_EQ(with_plot.err, "");
  // The listing on standard output must be byte for byte the one of a scan without --plot, so
  // drawing may not add to it or change it.
  EXPECT_EQ(with_plot.out, plain.out);
  expect_png(read_file(file("scan.png")), 900, 600);

  // The picture a scan draws is the one its json listing draws: same points, legend and title.
  const child_result to_file = vpexplore({"scan", "--points", "6", "--pairing", "crossed", "--moment", "accurate",
                                          "--format", "json", "-o", file("again.json"), "--plot", file("scan.svg")});
  EXPECT_EQ(to_file.exit_status(), 0);
  EXPECT_EQ(to_file.out, "");
  // The options are those SetUp used for crossed.json, so this also shows that --plot does not
  // alter a listing written to a file.
  EXPECT_EQ(read_file(file("again.json")), read_file(file("crossed.json")));
  ASSERT_EQ(vpexplore({"plot", file("again.json"), "-o", file("listing.svg")}).exit_status(), 0);
  const std::string svg = read_file(file("scan.svg"));
  // Comparing the whole SVG covers the points, the legend and the title at once. Both pictures
  // name the curve again.json: the scan takes the name from its -o, the plot command from its
  // input.
  EXPECT_EQ(svg, read_file(file("listing.svg")));
  EXPECT_NE(svg.find("<text>again.json</text>"), std::string::npos);
  EXPECT_NE(svg.find("accurate moments"), std::string::npos);
}

// The last two members default to the usual case, gnuplot reachable and status 2, so a row gives
// them only where it differs.
struct refusal {
  std::vector<std::string> args;  // "DIR/" is replaced by the scratch folder
  std::string message;            // standard error without "vpexplore: " and the newline
  bool without_gnuplot = false;   // run with a PATH that holds no gnuplot
  int status = 2;
};

TEST_F(ExplorerPlot, RefusalsAreOneLineStatusTwoAndNoPicture) {
  // The rows about one file used twice name files that do not exist, so the clash has to be found
  // from the paths: "DIR/./f.png" and "DIR/f.png" are the same although their text differs. The
  // row that reads "-" relies on the child having an empty standard input unless its options say
  // otherwise.
  const refusal refusals[] = {
      {{"plot", "DIR/direct.tsv", "-o", "DIR/frontier.jpg"},
       "cannot tell the picture format of 'DIR/frontier.jpg': the name must end in .png, .svg, .pdf or .html"},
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
       "cannot tell the picture format of 'DIR/big.gif': the name must end in .png, .svg, .pdf or .html"},
  };
  const std::string dir = folder.path().string() + "/";
  const auto expand = [&dir](std::string text) {
    // Each pass searches from the front again and replaces one "DIR/". The loop therefore ends
    // only because the path put in does not contain "DIR/" itself.
    for (std::size_t at; (at = text.find("DIR/")) != std::string::npos;) text.replace(at, 4, dir);
    return text;
  };
  // An empty folder as the whole PATH: the search for gnuplot fails there even on a machine where
  // it is installed.
  const scratch_folder empty_path;
  for (const refusal& r : refusals) {
    std::vector<std::string> args;
    for (const std::string& arg : r.args) args.push_back(expand(arg));
    SCOPED_TRACE(::testing::PrintToString(args));
    child_options setup;
    if (r.without_gnuplot) setup.environment = inherited_environment_with("PATH=" + empty_path.path().string());
    const auto start = std::chrono::steady_clock::now();
    const child_result result = vpexplore(args, setup);
    // The time limit is what shows that a refusal comes before the work: a grid of 5000 points per
    // axis would not be swept in five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.exit_status(), r.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "vpexplore: " + expand(r.message) + "\n");
    // Just the two listings of SetUp may be there: no picture, no listing of a refused scan and no
    // temporary file from this or an earlier row.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv"}));
  }
}

TEST_F(ExplorerPlot, EveryFormatAScanWritesIsPlotted) {
  REQUIRE_GNUPLOT();
  // SetUp writes tsv and json, so the csv is made here to complete the three formats.
  ASSERT_EQ(vpexplore({"scan", "--points", "6", "--format", "csv", "-o", file("direct.csv")}).exit_status(), 0);
  const child_result drawn =
      vpexplore({"plot", file("direct.csv"), file("direct.tsv"), file("crossed.json"), "-o", file("all.svg")});
  EXPECT_EQ(drawn.exit_status(), 0) << drawn.err;
  const std::string svg = read_file(file("all.svg"));
  // The last legend is searched without its closing tag. The json listing is the only one that
  // describes its scan, so its phrases are not shared and follow the name in parentheses.
  for (const char* legend : {"<text>direct.csv</text>", "<text>direct.tsv</text>", "<text>crossed.json"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
}

TEST_F(ExplorerPlot, HostileListingsAreRefusedAtOnceAndEchoedEscaped) {
  // Control bytes and invalid UTF-8 from the input reach the terminal escaped, on one line.
  const std::string listing = read_file(file("direct.tsv"));
  // The listing ends with a newline, so the row appended below is on the line after the last one
  // counted.
  const std::string next_line = std::to_string(std::count(listing.begin(), listing.end(), '\n') + 1);
  // The row has the full 11 fields, so it passes the field count and is refused for its vp. That
  // field holds an escape sequence that clears a terminal and a byte that is not valid UTF-8.
  write_file(folder.path() / "hostile.tsv", listing + "99\t\x1b[2J\xff\t0\t0\t0\t0\t0\t0\t0\t0\t0\n");
  child_options from_hostile;
  from_hostile.in = child_stdin::file;
  from_hostile.stdin_path = file("hostile.tsv");
  const child_result escaped = vpexplore({"plot", "-", "-o", file("h.png")}, from_hostile);
  EXPECT_EQ(escaped.exit_status(), 2);
  // The escape byte and 0xff appear as the four characters \x1b and \xff, while the printable
  // "[2J" between them stays as it is.
  EXPECT_EQ(escaped.err, "vpexplore: standard input:" + next_line + ": vp is not a number: '\\x1b[2J\\xff'\n");

  // An endless input without a newline (a zero device of our own) is refused at its first kilobyte.
  const std::filesystem::path zero = folder.path() / "zero";
  REQUIRE_CHAR_DEVICE(zero, 1, 5);
  const auto start = std::chrono::steady_clock::now();
  const child_result endless = vpexplore({"plot", zero.string(), "-o", file("z.png")});
  // A reader that looked for the end of the line before checking the length would never return
  // from such a file; the limit turns that into a failure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(endless.exit_status(), 2);
  EXPECT_EQ(endless.err, "vpexplore: " + zero.string() + ":1: line longer than 1024 bytes\n");
}

TEST_F(ExplorerPlot, FrontierListingsAreDrawnAsTheFrontierDrawsItsOwn) {
  REQUIRE_GNUPLOT();
  // The options shared by all the frontier runs below, so that the three formats describe one
  // search: 5 slots over a vp window with a coarse tolerance, which keeps it short.
  const std::vector<std::string> search = {"frontier",    "--slots", "5",  "--vp-range", "0:0.0834",
                                           "--tolerance", "1e-3",    "-j", "2"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = search;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const child_result json = vpexplore(with({"--format", "json", "-o", file("band.json"), "--plot", file("own.svg")}));
  ASSERT_EQ(json.exit_status(), 0) << json.err;
  ASSERT_EQ(vpexplore(with({"--format", "csv", "-o", file("band.csv")})).exit_status(), 0);
  ASSERT_EQ(vpexplore(with({"-o", file("band.tsv")})).exit_status(), 0);
  // The picture of the listing is the search's own, from every format the frontier writes.
  const child_result drawn = vpexplore({"plot", file("band.json"), "-o", file("listing.svg")});
  ASSERT_EQ(drawn.exit_status(), 0) << drawn.err;
  const std::string own = read_file(file("own.svg"));
  EXPECT_EQ(own, read_file(file("listing.svg")));
  EXPECT_NE(own.find("<text>band.json: band L..U</text>"), std::string::npos);
  EXPECT_NE(own.find("5 slots, vp window 0:0.0834, direct pairing, accurate moments"), std::string::npos);
  // The csv and tsv listings are given the title "band.json" so that one expected legend serves
  // both. A title replaces the file name, and ": band L..U" is still added after it.
  for (const char* name : {"band.csv", "band.tsv"}) {
    const child_result other = vpexplore({"plot", file(name), "--title", "band.json", "-o", file("other.svg")});
    ASSERT_EQ(other.exit_status(), 0) << other.err;
    EXPECT_NE(read_file(file("other.svg")).find("<text>band.json: band L..U</text>"), std::string::npos) << name;
  }
  // A panel of the gap, of the excess of a scan over the same slots; refused over other slots.
  const child_result gap = vpexplore({"plot", file("band.csv"), "--panel", "gap", "-o", file("gap.svg")});
  ASSERT_EQ(gap.exit_status(), 0) << gap.err;
  EXPECT_NE(read_file(file("gap.svg")).find("<text>gap U - L per slot</text>"), std::string::npos);
  // The excess panel needs a scan over the frontier's own slots, hence the same --slots and
  // --vp-range. Accurate moments are asked for because the frontier uses them, as its title above
  // says.
  ASSERT_EQ(vpexplore({"scan", "--points", "8", "--moment", "accurate", "--slots", "5", "--vp-range", "0:0.0834", "-o",
                       file("grid.tsv")})
                .exit_status(),
            0);
  const child_result excess =
      vpexplore({"plot", file("grid.tsv"), file("band.tsv"), "--panel", "excess", "-o", file("excess.png")});
  ASSERT_EQ(excess.exit_status(), 0) << excess.err;
  expect_png(read_file(file("excess.png")), 900, 600);
  // direct.tsv was swept with the default 1000 slots, so its points do not lie in the frontier's 5
  // slots of the same number.
  const child_result other =
      vpexplore({"plot", file("band.tsv"), file("direct.tsv"), "--panel", "excess", "-o", file("refused.png")});
  EXPECT_EQ(other.exit_status(), 2);
  EXPECT_NE(other.err.find("the listings do not share their slots"), std::string::npos) << other.err;
  EXPECT_FALSE(exists(file("refused.png")));
  // An unknown panel name is refused even though the listing itself could be drawn.
  const child_result panel = vpexplore({"plot", file("direct.tsv"), "--panel", "width", "-o", file("refused.png")});
  EXPECT_EQ(panel.exit_status(), 2);
}

TEST_F(ExplorerPlot, ScanWhosePictureFailsKeepsItsListing) {
  const scratch_folder empty_path;
  // The scan itself needs no gnuplot, so with this PATH the sweep succeeds and the drawing fails.
  child_options no_gnuplot;
  no_gnuplot.environment = inherited_environment_with("PATH=" + empty_path.path().string());
  const child_result result =
      vpexplore({"scan", "--points", "6", "-o", file("scan.tsv"), "--plot", file("scan.png")}, no_gnuplot);
  EXPECT_EQ(result.exit_status(), 2);
  EXPECT_EQ(result.err, "vpexplore: cannot run gnuplot: No such file or directory (is gnuplot installed?)\n");
  // The listing is complete, equal to the one SetUp made with the same options, although the
  // command ends with status 2. The hours of a long sweep are not lost to a picture that could not
  // be drawn.
  EXPECT_EQ(read_file(file("scan.tsv")), read_file(file("direct.tsv")));
  // The failed picture leaves neither scan.png nor a temporary file behind.
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"crossed.json", "direct.tsv", "scan.tsv"}));
}

}  // namespace

}  // namespace vpscan
