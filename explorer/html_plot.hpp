#pragma once

// The HTML picture: one self-contained page that draws a figure with the embedded uPlot library
// (explorer/html_assets.hpp), with pan and zoom, a tooltip per point giving its listing row, and
// curves shown or hidden from the legend. It fetches nothing (its Content-Security-Policy forbids
// every fetch) and needs nothing but a browser.

#include <cstdio>
#include <string>
#include <string_view>

#include "explorer/gnuplot_plot.hpp"

namespace vpscan {

// `text` as HTML text: & < > " ' as character references, control characters other than tab and
// newline and bytes that are not valid UTF-8 as U+FFFD.
std::string html_text(std::string_view text);

// `text` as a JSON string that may stand inside a <script> element: quotes, backslashes, control
// characters (tab and newline as \t and \n), <, >, &, U+2028 and U+2029 escaped; bytes that are not valid UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

// The page for `figure`: its title, curves (with their rows where known), bands, panel and axes.
// Every number is the shortest text that reads back to its double (number_text).
std::string html_page(const plot_figure& figure);

// Writes html_page(figure) to `out`. Write errors stay in `out` (the caller's atomic_file reports them).
void write_html_plot(const plot_figure& figure, std::FILE* out);

}  // namespace vpscan
