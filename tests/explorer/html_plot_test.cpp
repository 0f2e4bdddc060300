// The HTML picture's page, as text: everything from a listing escaped where it lands (the title as
// HTML text, the data as JSON that cannot end its <script> element), every number the shortest text
// of its double, the chart library and the page's code inside, nothing fetched; and the page written
// by plot -o, scan --plot and frontier --plot through the atomic output. The browser's view of it is
// tests/explorer/html_plot_browser_test.py.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explorer/html_assets.hpp"
#include "explorer/html_plot.hpp"
#include "tests/support/explorer_support.hpp"

namespace vpscan {

namespace {

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(HtmlPlot, TextFromListingsIsEscapedWhereItLands) {
  struct text_case {
    std::string raw, html, json;
  };
  for (const text_case& c : std::vector<text_case>{
           {"plain.tsv", "plain.tsv", "\"plain.tsv\""},
           {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;", "\"\\u003cb\\u003e\\u0026\\\"'\""},
           {"</script><script>", "&lt;/script&gt;&lt;script&gt;", "\"\\u003c/script\\u003e\\u003cscript\\u003e\""},
           {"a\\b\tc\nd\x01", "a\\b\tc\nd\xEF\xBF\xBD", "\"a\\\\b\\tc\\nd\\u0001\""},
           {"caf\xC3\xA9 \xFF", "caf\xC3\xA9 \xEF\xBF\xBD", "\"caf\xC3\xA9 \\ufffd\""},
           {"\xE2\x80\xA8\xE2\x80\xA9", "\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
       }) {
    EXPECT_EQ(html_text(c.raw), c.html) << c.raw;
    EXPECT_EQ(json_string(c.raw), c.json) << c.raw;
  }
}

TEST(HtmlPlot, ThePageHoldsItsLibraryCodeAndDataAndFetchesNothing) {
  plot_figure figure;
  figure.title = "smallest s per vp slot: </script><img src=x onerror=alert(1)>";
  figure.x_label = "vp";
  figure.y_label = "smallest s";
  figure.format = picture_format::html;
  listing_row row;
  row.slot = 7;
  row.values = {0.0815659, -5e-4, 0.1, 0.2 + 0.1, 1e-300, 1, 0.5, 0.5, 0.25, -0.0};
  figure.series.push_back({"</script>grid", {{7, row.values[0], row.values[1]}}, {row}});
  frontier_row band;
  band.slot = 7;
  band.vp_low = 0.08, band.vp_high = 0.09, band.status = slot_status::certified, band.lower = -5.5e-4;
  band.point = row;
  figure.bands.push_back({"band", {{7, row.values[0], band.lower, row.values[1]}}, {band}});
  const std::string page = html_page(figure);
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"));
  EXPECT_NE(page.find("Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
  // Three scripts (the data, uPlot, the page's code) and no other end of one.
  EXPECT_EQ(count(page, "</script"), 3u);
  EXPECT_EQ(count(page, "<script"), 3u);
  EXPECT_NE(page.find("<title>smallest s per vp slot: &lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;</title>"),
            std::string::npos);
  EXPECT_NE(page.find(std::string(uplot_script)), std::string::npos);
  EXPECT_NE(page.find(std::string(html_page_script)), std::string::npos);
  EXPECT_NE(page.find("Copyright (c) 2022 Leon Sorokin"), std::string::npos) << "the library's licence";
  // The rows in shortest round-trip text, the band's with L, the gap and the status.
  EXPECT_NE(
      page.find(
          "\"rows\":[\"7\\t0.0815659\\t-5e-04\\t0.1\\t0.30000000000000004\\t1e-300\\t1\\t0.5\\t0.5\\t0.25\\t-0\"]"),
      std::string::npos)
      << page.substr(page.find("vpscan-data"), 600);
  EXPECT_NE(page.find("\\t-0\\t-0.00055\\t5.000000000000002e-05\\tcertified\"]"), std::string::npos);
  for (const char* fetch : {"http:", "https:", "src=\"", "href=\"", "@import", "url("}) {
    const std::size_t library = page.find(std::string(uplot_script));
    const std::string own = page.substr(0, library) + page.substr(library + uplot_script.size());
    EXPECT_EQ(own.find(fetch), std::string::npos) << fetch;
  }
}

TEST(HtmlPlot, PlotScanAndFrontierWriteThePageAtomically) {
  scratch_folder folder;
  const auto file = [&](const std::string& name) { return (folder.path() / name).string(); };
  ASSERT_EQ(vpexplore({"scan", "--points", "6", "-o", file("grid.tsv"), "--plot", file("scan.HTML")}).exit_status(), 0);
  const child_result band =
      vpexplore({"frontier", "--slots", "4", "--vp-range", "0:0.0834", "--tolerance", "1e-2", "-j", "2", "--format",
                 "csv", "-o", file("band.csv"), "--plot", file("band.html")});
  ASSERT_EQ(band.exit_status(), 0) << band.err;
  const child_result both = vpexplore({"plot", file("band.csv"), file("grid.tsv"), "-o", file("both.htm")});
  ASSERT_EQ(both.exit_status(), 0) << both.err;
  for (const char* name : {"scan.HTML", "band.html", "both.htm"}) {
    const std::string page = read_file(file(name));
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << name;
    EXPECT_TRUE(page.ends_with("</html>\n")) << name;
  }
  EXPECT_NE(read_file(file("scan.HTML")).find("{\"label\":\"grid.tsv\",\"rows\":[\"0\\t"), std::string::npos);
  EXPECT_NE(read_file(file("band.html")).find("{\"label\":\"band.csv: band L..U\",\"rows\":[\"0\\t"),
            std::string::npos);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"band.csv", "band.html", "both.htm", "grid.tsv", "scan.HTML"}))
      << "no temporary left behind";
  // An existing page is replaced only by a complete one: a listing that cannot be read leaves it.
  const std::string before = read_file(file("both.htm"));
  write_file(folder.path() / "bad.tsv", "# not a listing\n");
  EXPECT_EQ(vpexplore({"plot", file("bad.tsv"), "-o", file("both.htm")}).exit_status(), 2);
  EXPECT_EQ(read_file(file("both.htm")), before);
}

}  // namespace

}  // namespace vpscan
