/*
 * Reads a frontier's JSON listing as a stream of parser events, without building a tree of the
 * document. frontier_sax keeps its place in at_: a key moves it to a value place, and the value
 * moves it back. Settings are tested as they come, and a closing row goes through frontier_row_of
 * and slot_order_problem. Checks that need the whole object wait for finish, since keys may come
 * in any order. The first failure is kept in problem_ and stops the parser by returning false.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "frontier/frontier_limits.hpp"
#include "io/curve.hpp"
#include "io/frontier_columns.hpp"
#include "io/frontier_listing_reader.hpp"
#include "io/frontier_rows.hpp"
#include "io/json_source.hpp"
#include "io/listing_formats.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

namespace {

using json = nlohmann::json;

// A value of the settings as the frontier writes it: the reason it is not, or empty.
std::string setting_problem(const std::string& key, const json& v) {
  // Takes JSON integers without a sign or fraction: 100.0 is refused even where 100 is in range.
  const auto whole = [&](std::uint64_t lo, std::uint64_t hi) {
    return v.is_number_unsigned() && v.get<std::uint64_t>() >= lo && v.get<std::uint64_t>() <= hi;
  };
  const auto number = [&](double lo, double hi) {
    return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi;
  };
  bool ok = false;
  if (key == "slots") {
    ok = whole(min_frontier_slots, max_frontier_slots);
  } else if (key == "vp_range") {
    ok = v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() && v[0].get<double>() >= 0 &&
         v[0].get<double>() < v[1].get<double>() && v[1].get<double>() <= 1;
  } else if (key == "pairing") {
    ok = v == "direct" || v == "crossed";
  } else if (key == "moment") {
    ok = v == "accurate";
  } else if (key == "tolerance") {
    ok = number(min_frontier_tolerance, max_frontier_tolerance);
  } else if (key == "max_boxes") {
    ok = whole(min_frontier_boxes, max_frontier_boxes);
  } else if (key == "time_limit") {
    // The writer gives null when no time limit is set.
    ok = v.is_null() || number(min_frontier_time_limit, max_frontier_time_limit);
  } else if (key == "timed_out") {
    ok = v.is_boolean();
  } else if (key == "boxes") {
    ok = v.is_number_unsigned();
  } else if (key == "largest_gap") {
    // null stands for a gap that is not finite; HUGE_VAL leaves a number without an upper limit.
    ok = v.is_null() || number(0, HUGE_VAL);
  } else {
    return "unknown key \"" + key + "\"";
  }
  return ok ? std::string() : "\"" + key + "\" is not a value the frontier writes";
}

// The keys that have to be there, each once. "rows" is among them although setting_problem does
// not know it, because start_array takes its value.
constexpr const char* setting_keys[] = {"slots",      "vp_range",  "pairing", "moment", "tolerance",  "max_boxes",
                                        "time_limit", "timed_out", "boxes",   "rows",   "largest_gap"};

class frontier_sax {
 public:
  frontier_sax(listing_source& in, const std::string& name, frontier_read& out) : in_(in), name_(name), out_(out) {}

  const std::string& problem() const { return problem_; }

  bool null() { return value(json(nullptr)); }
  bool boolean(bool v) { return value(json(v)); }
  bool number_integer(json::number_integer_t v) { return value(json(v)); }
  bool number_unsigned(json::number_unsigned_t v) { return value(json(v)); }
  bool number_float(json::number_float_t, const std::string& text) {
    double v = 0;  // read again from the text: locale-free and exact
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // An overflowing number such as 1e400 gives an error code here, and the end test demands that
    // the whole text was used.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
      return fail("number out of the range of a double: " + text);
    return value(json(v));
  }
  bool string(std::string& v) { return value(json(v)); }
  bool binary(json::binary_t&) { return fail("unexpected binary value"); }

  bool start_object(std::size_t) {
    if (at_ == place::top) return (at_ = place::root, true);
    if (at_ == place::rows) {
      at_ = place::row;
      // slot_ and boxes_ need no reset: finish_row insists on both keys, so each row overwrites
      // them before they are used.
      row_keys_.clear();
      numbers_ = {};
      status_.clear();
      return true;
    }
    return fail("JSON nested more deeply than the frontier writes");
  }
  bool end_object() {
    if (at_ == place::root) return finish();
    if (at_ == place::row) return (at_ = place::rows, finish_row());
    return fail("unexpected end of an object");
  }
  bool start_array(std::size_t) {
    if (at_ == place::root_value && key_ == "rows") return (at_ = place::rows, true);
    if (at_ == place::root_value && key_ == "vp_range") return (at_ = place::pair, pair_ = json::array(), true);
    if (at_ == place::top) return fail("expected a JSON object");
    return fail(at_ == place::rows ? "a row is not an object" : "JSON nested more deeply than the frontier writes");
  }
  bool end_array() {
    if (at_ == place::rows) return (at_ = place::root, true);
    // key_ is still "vp_range" here, so setting files the pair under it. A pair with one number is
    // refused there, a third number already in value.
    if (at_ == place::pair) return (at_ = place::root, setting(std::move(pair_)));
    return fail("unexpected end of an array");
  }
  bool key(std::string& k) {
    if (at_ == place::root) {
      if (!root_keys_.insert(k).second) return fail("repeated key \"" + k + "\"");
      if (std::none_of(std::begin(setting_keys), std::end(setting_keys), [&](const char* s) { return k == s; }))
        return fail("unknown key \"" + k + "\"");
      key_ = k;
      at_ = place::root_value;
      return true;
    }
    if (at_ == place::row) {
      std::size_t c = 0;
      while (c < frontier_columns.size() && frontier_columns[c] != k) ++c;
      if (c == frontier_columns.size()) return fail("unknown key \"" + k + "\" in a row");
      if (!row_keys_.insert(c).second) return fail("repeated key \"" + k + "\"");
      // The line of the row's first key, kept for finish, which may refuse the last row long after
      // it was read.
      if (row_keys_.size() == 1) row_line_ = in_.line();
      column_ = c;
      at_ = place::row_value;
      return true;
    }
    return fail("unexpected key");
  }

  bool parse_error(std::size_t, const std::string&, const json::exception& error) {
    return fail(json_reason(error.what()));
  }

 private:
  // Where the next event falls. root_value and row_value stand between a key and its value; pair
  // and rows are inside the two arrays.
  enum class place { top, root, root_value, pair, rows, row, row_value };

  bool fail(const std::string& reason) {
    // The first reason stays. A problem of the source itself goes before the given reason, since a
    // failed read can also show up as bad JSON.
    if (problem_.empty()) problem_ = at_line(name_, in_.line(), in_.problem().empty() ? reason : in_.problem());
    return false;
  }

  // Takes a scalar wherever one may stand. For a key's value, at_ returns to the enclosing object
  // before the value is judged, ready for the next key.
  bool value(json v) {
    switch (at_) {
      case place::root_value:
        if (key_ == "rows") return fail("\"rows\" is not an array");
        at_ = place::root;
        return setting(std::move(v));
      case place::pair:
        if (pair_.size() == 2) return fail("\"vp_range\" is not a value the frontier writes");
        pair_.push_back(std::move(v));
        return true;
      case place::row_value:
        at_ = place::row;
        return row_value(v);
      case place::top:
        return fail("expected a JSON object");
      case place::rows:
        return fail("a row is not an object");
      default:
        return fail("unexpected value");
    }
  }

  bool setting(json v) {
    if (std::string reason = setting_problem(key_, v); !reason.empty()) return fail(reason);
    settings_[key_] = std::move(v);
    return true;
  }

  bool row_value(const json& v) {
    const std::string name(frontier_columns[column_]);
    // The first column is the slot and the last is boxes; both are read as integers, so large
    // counts are not rounded through a double.
    if (column_ == 0 || column_ + 1 == frontier_columns.size()) {
      if (!v.is_number_unsigned()) return fail(name + " is not a whole number");
      (column_ == 0 ? slot_ : boxes_) = v.get<std::uint64_t>();
      return true;
    }
    if (column_ == frontier_status_column) {
      if (!v.is_string()) return fail("status is not a string");
      status_ = v.get<std::string>();
      return true;
    }
    // Leaves the column as start_object reset it, while its key still counts as present.
    if (v.is_null()) return true;
    if (!v.is_number()) return fail(name + " is not a number or null");
    numbers_[column_] = v.get<double>();
    // The text -0 arrives as a signed integer 0, which has lost its sign, while a plain 0 arrives
    // unsigned. So -0 gives -0.0 and 0 stays 0.0.
    if (v.is_number_integer() && v.get<double>() == 0 && v.is_number_unsigned() == false) numbers_[column_] = -0.0;
    return true;
  }

  bool finish_row() {
    // row_keys_ holds distinct valid columns, so equal sizes mean that none is missing; the loop
    // just finds the name to report.
    if (row_keys_.size() != frontier_columns.size()) {
      for (std::size_t c = 0; c < frontier_columns.size(); ++c) {
        if (!row_keys_.contains(c)) return fail("row has no \"" + std::string(frontier_columns[c]) + "\"");
      }
    }
    checked<frontier_row> row = frontier_row_of(slot_, status_, numbers_, boxes_, true);
    if (!row.ok()) return fail(row.error());
    const bool first = out_.rows.empty();
    if (std::string reason = slot_order_problem(first, first ? 0 : out_.rows.back().slot, row->slot); !reason.empty())
      return fail(reason);
    out_.rows.push_back(*row);
    last_row_line_ = row_line_;
    return true;
  }

  bool finish() {
    at_ = place::top;
    for (const char* key : setting_keys) {
      if (!root_keys_.contains(key)) return fail("no \"" + std::string(key) + "\" in the JSON object");
    }
    // The key was seen, and setting has refused values of a wrong type, so at and get cannot throw
    // here.
    const std::uint64_t slots = settings_.at("slots").get<std::uint64_t>();
    // "slots" may follow "rows" in the text, so the bound is tested only now. Testing the last row
    // relies on the order checked in finish_row. With 50 slots, a last row of 49 passes and 50 is
    // refused.
    if (!out_.rows.empty() && out_.rows.back().slot >= slots) {
      // Set directly, because fail would give the line where the object ends and not the row's.
      problem_ = at_line(name_, last_row_line_,
                         "slot " + std::to_string(out_.rows.back().slot) + " is not below the frontier's " +
                             counted(slots, "slot"));
      return false;
    }
    out_.slots = slots;
    out_.vp_low = settings_.at("vp_range")[0].get<double>();
    out_.vp_high = settings_.at("vp_range")[1].get<double>();
    out_.scan = frontier_description(static_cast<double>(slots), *out_.vp_low, *out_.vp_high,
                                     settings_.at("pairing").get<std::string>());
    return true;
  }

  // The source, the name and the result belong to the caller and have to outlive this object.
  listing_source& in_;
  const std::string& name_;
  frontier_read& out_;
  std::string problem_;
  place at_ = place::top;
  std::string key_;
  std::set<std::string> root_keys_;
  std::map<std::string, json> settings_;
  json pair_;
  std::set<std::size_t> row_keys_;
  std::size_t column_ = 0;
  frontier_numbers numbers_;
  std::string status_;
  std::uint64_t slot_ = 0, boxes_ = 0;
  std::size_t row_line_ = 0, last_row_line_ = 0;
};

}  // namespace

checked<frontier_read> read_frontier_json_listing(listing_source& in, const std::string& name) {
  frontier_read read;
  frontier_sax sax(in, name, read);
  // The last two arguments make text after the object an error and leave comments unaccepted.
  const bool ok = json::sax_parse(listing_source_iterator(&in), listing_source_iterator(), &sax,
                                  json::input_format_t::json, true, false);
  if (!ok || !sax.problem().empty())
    return failure{sax.problem().empty() ? at_line(name, in.line(), "invalid JSON") : sax.problem()};
  return read;
}

}  // namespace vpscan
