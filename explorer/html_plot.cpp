/*
 * Turns a figure into one HTML page held in a string, then writes it to a stream. page_data
 * gathers the title, size, curves, bands, panel and axes into one JSON object, in which each table
 * row is a single tab-joined string. html_page sets that object between the embedded styles and
 * the scripts, and the page's own script reads it in the browser. Titles and labels pass through
 * html_text or json_string, while the embedded assets are copied as they are. Column names and row
 * fields are built in separate places and must keep the same order.
 */
#include "explorer/html_plot.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include "explorer/html_assets.hpp"
#include "explorer/utf8_text.hpp"
#include "io/curve.hpp"
#include "io/frontier_columns.hpp"
#include "io/listing_columns.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// The JSON array of `items`, each already JSON.
std::string json_array(const std::vector<std::string>& items) {
  // The comma goes before each item but the first, so no trailing comma arises, which JSON
  // forbids; no items give [].
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
  return out + "]";
}

// Fields joined by tabs, as one JSON string.
std::string row_string(const std::vector<std::string>& fields) {
  // The fields are joined before escaping, so json_string writes each tab as \t: slot 3 with 0.5
  // and 0.25 becomes "3\t0.5\t0.25". A field must hold no tab itself, or the later ones would
  // shift by a column.
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) row += (i == 0 ? "" : "\t") + fields[i];
  return json_string(row);
}

// A curve's rows: the listing's slot and ten values where known, else its slot, vp and s.
std::string curve_rows(const plot_series& series) {
  std::vector<std::string> rows;
  // Listing rows win when both are present. The other form has three fields, so a reader of the
  // data must allow for short rows.
  if (!series.rows.empty()) {
    for (const listing_row& r : series.rows) {
      std::vector<std::string> fields{std::to_string(r.slot)};
      for (const double v : r.values) fields.push_back(number_text(v));
      rows.push_back(row_string(fields));
    }
  } else {
    for (const curve_point& p : series.points)
      rows.push_back(row_string({std::to_string(p.slot), number_text(p.vp), number_text(p.s)}));
  }
  return json_array(rows);
}

// A band's rows, one per slot with a point: the point's row (U as s), then L, the gap U - L and the status.
std::string band_rows(const plot_band& band) {
  std::vector<std::string> rows;
  for (const frontier_row& r : band.rows) {
    // Must come before the loop below, which dereferences r.point.
    if (!r.point) continue;
    std::vector<std::string> fields{std::to_string(r.slot)};
    for (const double v : r.point->values) fields.push_back(number_text(v));
    // These three follow the point's own fields in the order of the names L, gap and status in
    // page_data; an upper value of 0.75 over a lower one of 0.5 gives a gap of 0.25.
    fields.push_back(number_text(r.lower));
    fields.push_back(number_text(r.upper() - r.lower));
    fields.push_back(slot_status_name(r.status));
    rows.push_back(row_string(fields));
  }
  return json_array(rows);
}

std::string range_json(const std::optional<plot_range>& range) {
  // A missing range is written as null, so the keys x and y are there either way; 0.25 to 0.5
  // gives [0.25,0.5].
  if (!range) return "null";
  return joined({"[", number_text(range->lo), ",", number_text(range->hi), "]"});
}

// The page's data, read by html_page.js.
std::string page_data(const plot_figure& figure) {
  std::vector<std::string> columns, band_columns;
  for (std::size_t i = 0; i < listing_column_count; ++i) {
    columns.push_back(json_string(listing_column_name(i)));
    // A band's third field is its upper value, so index 2 is renamed; the other names are shared
    // with the curves.
    band_columns.push_back(json_string(i == 2 ? std::string_view("U") : listing_column_name(i)));
  }
  for (const char* name : {"L", "gap", "status"}) band_columns.push_back(json_string(name));
  std::vector<std::string> curves, bands;
  for (const plot_series& s : figure.series)
    curves.push_back("{\"label\":" + json_string(s.label) + ",\"rows\":" + curve_rows(s) + "}");
  for (const plot_band& b : figure.bands)
    bands.push_back("{\"label\":" + json_string(b.label) + ",\"rows\":" + band_rows(b) + "}");
  // Without a panel the key still appears, holding null.
  std::string panel = "null";
  if (figure.panel) {
    std::vector<std::string> series;
    for (const plot_series& s : figure.panel->series) {
      std::vector<std::string> rows;
      for (const curve_point& p : s.points)
        rows.push_back(row_string({std::to_string(p.slot), number_text(p.vp), number_text(p.s)}));
      series.push_back("{\"label\":" + json_string(s.label) + ",\"rows\":" + json_array(rows) + "}");
    }
    panel = "{\"title\":" + json_string(figure.panel->title) + ",\"y_label\":" + json_string(figure.panel->y_label) +
            ",\"columns\":" + json_array({json_string("slot"), json_string("vp"), json_string(figure.panel->y_label)}) +
            ",\"series\":" + json_array(series) + "}";
  }
  // The parts joined here are JSON already and must not be escaped again; only raw text goes
  // through json_string.
  return "{\"title\":" + json_string(figure.title) + ",\"x_label\":" + json_string(figure.x_label) +
         ",\"y_label\":" + json_string(figure.y_label) + ",\"width\":" + std::to_string(figure.width) +
         ",\"height\":" + std::to_string(figure.height) + ",\"columns\":" + json_array(columns) +
         ",\"band_columns\":" + json_array(band_columns) + ",\"curves\":" + json_array(curves) +
         ",\"bands\":" + json_array(bands) + ",\"panel\":" + panel + ",\"axes\":{\"x\":" + range_json(figure.axes.x) +
         ",\"y\":" + range_json(figure.axes.y) + ",\"log_y\":" + (figure.axes.log_y ? "true" : "false") + "}}";
}

}  // namespace

// Walks the text one UTF-8 sequence at a time. A length of 0 marks a byte that starts no valid
// sequence: it is replaced and the walk moves on by one byte, so the loop cannot stall.
std::string html_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8_length(text.substr(i));
    if (length == 0 || (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      out += replacement;
      i += length == 0 ? 1 : length;
      continue;
    }
    // The five special characters are ASCII, so a longer sequence matches no case and is copied
    // whole by the default branch.
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8_length(text.substr(i));
    const std::string_view sequence = text.substr(i, length);
    // The index moves on before the branches, which need just c and sequence; an invalid byte
    // counts as one.
    i += length == 0 ? 1 : length;
    if (length == 0) {
      out += "\\ufffd";
    } else if (c == '\t' || c == '\n') {
      out += c == '\t' ? "\\t" : "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '&') {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") {
      // The two sequences differ in their last byte alone, A8 or A9, so that byte picks the
      // escape.
      out += sequence[2] == '\xA8' ? "\\u2028" : "\\u2029";
    } else {
      out.append(sequence);
    }
  }
  return out + "\"";
}

std::string html_page(const plot_figure& figure) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing is ever fetched: the page holds its scripts, styles and data.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
      "style-src 'unsafe-inline'; img-src data:\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  page += html_text(figure.title);
  page += "</title>\n<style>\n";
  page += uplot_style;
  page += "\n";
  page += html_page_style;
  page +=
      "</style>\n</head>\n<body>\n"
      "<div id=\"controls\">Drag a box to zoom into it; the wheel zooms, Shift and drag pans; a double click or "
      "<button id=\"reset\" type=\"button\">show all</button> shows everything. Click a legend entry to hide or "
      "show its curve; point at a point to see its row.</div>\n"
      "<div id=\"plot\" class=\"vpscan-chart\"></div>\n<div id=\"panel\" class=\"vpscan-chart\"></div>\n"
      "<div id=\"tip\" hidden></div>\n<script type=\"application/json\" id=\"vpscan-data\">";
  // Inline scripts run in the order they stand, so the chart elements and the data come first,
  // then the library, then the page script that needs them.
  page += page_data(figure);
  page += "</script>\n<script>\n/*! uPlot, embedded as published; its licence:\n";
  // The licence sits inside a script comment, so its text must not hold the characters that end
  // one. Likewise the embedded scripts must not contain a closing script tag.
  page += uplot_licence;
  page += "*/\n";
  page += uplot_script;
  page += "\n</script>\n<script>\n";
  page += html_page_script;
  page += "</script>\n</body>\n</html>\n";
  return page;
}

void write_html_plot(const plot_figure& figure, std::FILE* out) {
  const std::string page = html_page(figure);
  std::fwrite(page.data(), 1, page.size(), out);
}

}  // namespace vpscan
