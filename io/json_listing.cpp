/*
 * Reads a scan's JSON listing as a stream of parser events. A stack of places says what the next
 * event may be; rows go straight into the curve without a JSON tree of them, while the other root
 * fields are built as small values and checked against a table as each one completes. The end of
 * the root object ties the parts together: required fields, the last slot against "slots", and
 * "points" against "axes". The first refusal stops the parser and becomes the error.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "io/json_source.hpp"
#include "io/listing_columns.hpp"
#include "io/listing_formats.hpp"
#include "io/reason_text.hpp"
#include "sweep/grid.hpp"
#include "sweep/grid_check.hpp"
#include "sweep/grid_limits.hpp"

namespace vpscan {

namespace {

using json = nlohmann::json;

// --- the scan description: one entry per field a scan writes besides "rows" -----------------------

std::string whole_in(const json& value, const char* name, std::uint64_t min, std::uint64_t max) {
  // The type test comes first: it refuses negative numbers, strings and floating forms such as 5.0
  // or 1e3, and the comparisons then run on exact 64-bit values.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() >= min && value.get<std::uint64_t>() <= max) return {};
  std::string reason = "\"";  // appended: GCC 12 warns falsely (-Wrestrict) on operator+ chains
  reason.append(name).append("\" is not a whole number from ").append(std::to_string(min));
  return reason.append(" to ").append(std::to_string(max));
}

// The reason is built up while the names are tried and is dropped on a match. Otherwise the last
// ", " is cut off, which leaves for example: "pairing" is not one of direct, crossed.
std::string one_of(const json& value, const char* name, std::initializer_list<const char*> names) {
  std::string reason = "\"";  // appended: GCC 12 warns falsely (-Wrestrict) on operator+ chains
  reason.append(name).append("\" is not one of ");
  for (const char* n : names) {
    if (value.is_string() && value.get_ref<const std::string&>() == n) return {};
    reason.append(n).append(", ");
  }
  reason.resize(reason.size() - 2);
  return reason;
}

// A number in [lo, hi] (any JSON number form).
bool number_in(const json& value, double lo, double hi) {
  return value.is_number() && value.get<double>() >= lo && value.get<double>() <= hi;
}

// The keys of object `value` that are not in `known`, as the reason, or empty.
std::string unknown_key(const json& value, const std::string& where, std::initializer_list<const char*> known) {
  for (const auto& item : value.items()) {
    const std::string& key = item.key();
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; })) {
      return where + ": unknown key \"" + key + "\"";
    }
  }
  return {};
}

// "axes": per axis {"lo", "hi", "count"}, 0 <= lo <= hi <= 1, a whole count, 1 exactly when lo == hi.
std::string axes_problem(const json& axes) {
  // Refuses anything but an object first, since the key lookups below need one. Each axis must
  // then be present and hold exactly lo, hi and count.
  if (!axes.is_object()) return "\"axes\" is not an object";
  if (std::string reason = unknown_key(axes, "\"axes\"", {"a_0", "b_0", "beta_0", "beta_1", "gamma_0"});
      !reason.empty()) {
    return reason;
  }
  for (std::size_t a = 0; a < axis_count; ++a) {
    const char* name = axis_names[a];
    const std::string what = std::string("axis \"") + name + "\"";
    const auto axis = axes.find(name);
    if (axis == axes.end() || !axis->is_object()) return what + " is missing or not an object";
    if (std::string reason = unknown_key(*axis, what, {"lo", "hi", "count"}); !reason.empty()) return reason;
    const auto lo = axis->find("lo"), hi = axis->find("hi"), count = axis->find("count");
    if (lo == axis->end() || hi == axis->end() || !lo->is_number() || !hi->is_number()) {
      return what + ": expected 0 <= lo <= hi <= 1";
    }
    // A count that is no whole number up to the cap stands as 0, which check_axis refuses as a count.
    const bool whole =
        count != axis->end() && count->is_number_unsigned() && count->get<std::uint64_t>() <= max_axis_points;
    // The count was compared in 64 bits before this narrowing; 4294967297 cast straight to 32 bits
    // would become 1.
    const axis_range range{lo->get<double>(), hi->get<double>(),
                           whole ? static_cast<std::uint32_t>(count->get<std::uint64_t>()) : 0u};
    const settings_refusal refusal = check_axis(range, a);
    // Faults of the bounds get the same wording as missing bounds; any other fault of check_axis
    // is reported as one of the count.
    if (refusal.fault == settings_fault::outside_unit || refusal.fault == settings_fault::reversed) {
      return what + ": expected 0 <= lo <= hi <= 1";
    }
    if (!refusal.empty()) return what + ": expected a whole count, 1 exactly when lo == hi";
  }
  return {};
}

// "vp_range": {"lo", "hi"}, numbers with lo < hi.
std::string vp_range_problem(const json& window) {
  const std::string reason = "\"vp_range\": expected numbers lo < hi";
  if (!window.is_object() || !unknown_key(window, "\"vp_range\"", {"lo", "hi"}).empty()) return reason;
  const auto lo = window.find("lo"), hi = window.find("hi");
  // Both ends must also lie in [-1, 1], so a window from 0.5 to 1.5 is refused with this same
  // reason. The iterators are tested before they are dereferenced.
  if (lo == window.end() || hi == window.end() || !number_in(*lo, -1.0, 1.0) || !number_in(*hi, -1.0, 1.0) ||
      !(lo->get<double>() < hi->get<double>())) {
    return reason;
  }
  return {};
}

// One entry of the table below. `check` runs as soon as the field's value is complete; `phrase`
// runs only at the end of the root object and only on a value that passed, so it converts without
// testing the type.
struct description_field {
  const char* name;
  bool required;
  // The reason `value` is not one a scan writes, or empty.
  std::string (*check)(const json& value);
  // The phrase the picture shows for it when the listing has no "axes", or empty (null: none ever).
  std::string (*phrase)(const json& value);
};

// Fields are checked as they are read. A field that scans begin to write is added here (optional, so
// that older listings still read). Without "axes" (listings older than it) the phrases come from the
// fields in this order; with it, from the whole description (scan_description of its settings).
const description_field description_fields[] = {
    {"points", false, [](const json& v) { return whole_in(v, "points", 2, max_points); },
     [](const json& v) { return points_phrase(static_cast<double>(v.get<std::uint64_t>())); }},
    {"slots", true, [](const json& v) { return whole_in(v, "slots", 1, max_slots); },
     [](const json& v) { return slots_phrase(static_cast<double>(v.get<std::uint64_t>())); }},
    {"pairing", true,
     [](const json& v) {
       return one_of(v, "pairing", {"direct", "crossed"});
     },
     [](const json& v) { return pairing_phrase(v.get<std::string>()); }},
    {"moment", false,
     [](const json& v) {
       return one_of(v, "moment", {"strict", "accurate"});
     },
     [](const json& v) { return v == "strict" ? std::string() : moment_phrase(v.get<std::string>()); }},
    {"out_of_range", true, [](const json& v) { return whole_in(v, "out_of_range", 0, UINT64_MAX); }, nullptr},
    {"axes", false, axes_problem, nullptr},
    {"vp_range", false, vp_range_problem, nullptr},
};

// The settings a checked description with "axes" stands for.
sweep_settings settings_of(const std::map<std::string, json>& description) {
  // The at() calls throw on a missing key, so the description must have been checked before:
  // finish_root calls this only once the required fields and "axes" are present, and
  // store_description has let each value through.
  sweep_settings settings;
  const json& axes = description.at("axes");
  for (std::size_t a = 0; a < axis_count; ++a) {
    const json& axis = axes.at(axis_names[a]);
    settings.axes[a] = {axis.at("lo").get<double>(), axis.at("hi").get<double>(),
                        static_cast<std::uint32_t>(axis.at("count").get<std::uint64_t>())};
  }
  // Without "vp_range" the window keeps the values a new sweep_settings starts with.
  if (const auto window = description.find("vp_range"); window != description.end()) {
    settings.vp_lo = window->second.at("lo").get<double>();
    settings.vp_hi = window->second.at("hi").get<double>();
  }
  settings.slots = static_cast<std::size_t>(description.at("slots").get<std::uint64_t>());
  settings.crossed = description.at("pairing") == "crossed";
  // A listing without "moment" counts as strict.
  const auto moment = description.find("moment");
  settings.moment =
      moment != description.end() && moment->second == "accurate" ? moment_mode::accurate : moment_mode::strict;
  return settings;
}

// Returns null for an unknown key, and also for "rows", which has no entry in the table; key()
// therefore tests for "rows" separately.
const description_field* field_named(const std::string& key) {
  for (const description_field& f : description_fields) {
    if (key == f.name) return &f;
  }
  return nullptr;
}

// --- the rows ------------------------------------------------------------------------------------

// The listing column named `key`, if any.
std::optional<std::size_t> row_column(const std::string& key) {
  for (std::size_t i = 0; i < listing_column_count; ++i) {
    if (key == listing_column_name(i)) return i;
  }
  return std::nullopt;
}

// Nesting: the root object, "rows", a row; a description value may nest this much below the root.
constexpr std::size_t max_description_depth = 2;
// Counted over the whole listing, not per field, and only for values inside a container. Five axes
// give 5 objects and 15 numbers, and "vp_range" adds 2, which makes 22.
constexpr std::size_t max_description_values = 256;

// The SAX reader: checks the structure as the events arrive and keeps only the curve's points and the
// small description values. Returns false at the first refusal, with problem set.
class listing_sax {
 public:
  // `in`, `name` and `out` are held by reference and must outlive the reader. With `rows` null,
  // only the curve's points are kept.
  listing_sax(listing_source& in, const std::string& name, curve& out, std::vector<listing_row>* rows)
      : in_(in), name_(name), out_(out), rows_(rows) {}

  const std::string& problem() const { return problem_; }

  bool null() { return scalar(json(nullptr), "null"); }
  bool boolean(bool value) { return scalar(json(value), "a boolean"); }
  bool number_integer(json::number_integer_t value) {
    // A negative whole number; "-0" is the only way to reach here with 0, and it is the double -0.
    return number(json(value), value == 0 ? -0.0 : static_cast<double>(value), false);
  }
  bool number_unsigned(json::number_unsigned_t value) { return number(json(value), static_cast<double>(value), true); }
  bool number_float(json::number_float_t, const std::string& text) {
    double value = 0;  // read again from the text: locale-free and exact
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
      return fail("number out of the range of a double: " + text);
    return number(json(value), value, false);
  }
  bool string(std::string& value) { return scalar(json(value), "a string"); }
  bool binary(json::binary_t&) { return fail("unexpected binary value"); }

  // The place decides what an object is: the listing itself at the top, a row inside "rows", or a
  // description value after another root key. The places root and row expect a key, and key()
  // moves on to root_value or row_value before a value can come.
  bool start_object(std::size_t) {
    switch (where()) {
      case place::top:
        stack_.push_back(place::root);
        return true;
      case place::root_value:
        if (pending_key_ == "rows") return fail("\"rows\" is not an array");
        return start_description(json::object());
      case place::rows:
        stack_.push_back(place::row);
        // Only the flags are reset. Values of the row before stay in row_values_, but finish_row
        // demands that each column was seen, so none of them can pass into the new row.
        row_seen_.fill(false);
        row_line_ = in_.line();
        return true;
      case place::row_value:
        return fail("\"" + pending_key_ + "\" is not a number");
      case place::description:
        return start_description(json::object());
      case place::root:
      case place::row:
        break;
    }
    return fail("unexpected object");
  }

  // Refuses repeated keys at each level, "rows" included. Unknown keys are refused here for the
  // root and for rows; inside a description value they are left to the field's own check. At the
  // root and in a row, the pushed place marks that exactly one value is due.
  bool key(std::string& key) {
    switch (where()) {
      case place::root:
        if (!root_keys_.insert(key).second) return fail("repeated key \"" + key + "\"");
        if (key != "rows" && field_named(key) == nullptr) return fail("unknown key \"" + key + "\"");
        pending_key_ = key;
        // Remembered because a value may span several lines and is checked only after its last
        // one.
        field_line_ = in_.line();
        stack_.push_back(place::root_value);
        return true;
      case place::row: {
        const std::optional<std::size_t> column = row_column(key);
        if (!column) return fail("unknown key \"" + key + "\" in a row");
        if (row_seen_[*column]) return fail("repeated key \"" + key + "\"");
        row_seen_[*column] = true;
        column_ = *column;
        pending_key_ = key;
        stack_.push_back(place::row_value);
        return true;
      }
      case place::description:
        if (building_.back()->contains(key)) return fail("repeated key \"" + key + "\"");
        member_key_ = key;
        return true;
      default:
        return fail("unexpected key");
    }
  }

  bool end_object() {
    switch (where()) {
      case place::root:
        stack_.pop_back();
        return finish_root();
      case place::row:
        stack_.pop_back();
        return finish_row();
      case place::description:
        return end_description();
      default:
        return fail("unexpected end of an object");
    }
  }

  bool start_array(std::size_t) {
    switch (where()) {
      case place::root_value:
        if (pending_key_ != "rows") return start_description(json::array());
        // Replaces root_value instead of stacking on it, so that the single pop in end_array leads
        // back to the root.
        stack_.back() = place::rows;
        return true;
      case place::rows:
        return fail("a row is not an object");
      case place::row_value:
        return fail("\"" + pending_key_ + "\" is not a number");
      case place::description:
        return start_description(json::array());
      case place::top:
        return fail("expected a JSON object");
      default:
        return fail("unexpected array");
    }
  }

  bool end_array() {
    switch (where()) {
      case place::rows:
        stack_.pop_back();
        return true;
      case place::description:
        return end_description();
      default:
        return fail("unexpected end of an array");
    }
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& error) {
    return fail(json_reason(error.what()));
  }

 private:
  // Where the next event falls. An empty stack is `top`. root_value and row_value last for one
  // value after its key. `description` is a single entry however deep the value nests; the depth
  // is tracked by building_.
  enum class place { top, root, root_value, rows, row, row_value, description };

  place where() const { return stack_.empty() ? place::top : stack_.back(); }

  // Keeps the first reason and returns false, which each handler passes on to make the parser
  // stop.
  bool fail(const std::string& reason) {
    // A limit or a failed read ends the input early: that, not the parser's surprise, is the reason.
    if (problem_.empty()) problem_ = at_line(name_, in_.line(), in_.problem().empty() ? reason : in_.problem());
    return false;
  }

  // Handles numbers in rows and leaves the others to scalar(). A slot must be written as a whole
  // number, so 3.0 is refused. It is also kept as an integer in row_slot_, because a double is
  // exact for every whole number only up to 2^53.
  bool number(json value, double as_double, bool whole) {
    if (where() != place::row_value) return scalar(std::move(value), "a number");
    stack_.pop_back();
    if (column_ == 0) {
      if (!whole) return fail("slot is not a whole number");
      if (value.get<std::uint64_t>() >= max_slots) return fail("slot is beyond the last a scan has");
    }
    row_values_[column_] = as_double;
    if (column_ == 0) row_slot_ = value.get<std::uint64_t>();
    return true;
  }

  bool scalar(json value, const char* kind) {
    switch (where()) {
      case place::top:
        return fail("expected a JSON object");
      case place::root_value:
        if (pending_key_ == "rows") return fail("\"rows\" is not an array");
        // The value is complete, so the place returns to the root before it is stored.
        stack_.pop_back();
        return store_description(pending_key_, std::move(value));
      case place::rows:
        return fail("a row is not an object");
      case place::row_value:
        return fail("\"" + pending_key_ + "\" is not a number but " + kind);
      case place::description:
        return add_to_description(std::move(value));
      default:
        return fail("unexpected value");
    }
  }

  // --- description values: built as small trees, bounded in depth and size ---

  bool start_description(json container) {
    // The outermost container counts as the first level: "axes" is one and each axis inside it the
    // second, so a container inside an axis is refused.
    if (building_.size() == max_description_depth) return fail("JSON nested more deeply than a scan writes");
    if (building_.empty()) {
      stack_.back() = place::description;
      description_root_ = std::move(container);
      building_.push_back(&description_root_);
      return true;
    }
    json* parent = building_.back();
    // The child is moved into its parent first and only then pointed to. The pointers in building_
    // stay valid because only the innermost open container grows; a parent gets its next element
    // after the child's pointer has been popped.
    json* child = parent->is_array() ? &(parent->emplace_back(std::move(container)))
                                     : &((*parent)[member_key_] = std::move(container));
    building_.push_back(child);
    return count_value();
  }

  // An array takes the value at its end, an object under the key that key() noted last. One
  // member_key_ is enough for all levels, since each member's key arrives directly before its
  // value.
  bool add_to_description(json value) {
    json* parent = building_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(value));
    } else {
      (*parent)[member_key_] = std::move(value);
    }
    return count_value();
  }

  bool end_description() {
    // Closing an inner container only returns to its parent. Closing the outermost one ends the
    // field: the place is popped and the finished tree moved out of description_root_.
    building_.pop_back();
    if (!building_.empty()) return true;
    stack_.pop_back();
    return store_description(pending_key_, std::move(description_root_));
  }

  bool count_value() {
    if (++description_values_ > max_description_values) return fail("scan description larger than a scan writes");
    return true;
  }

  bool store_description(const std::string& key, json value) {
    // Cannot be null here: key() has refused unknown root keys, and "rows" is turned away or
    // handled as an array before it gets this far.
    const description_field* field = field_named(key);
    if (const std::string reason = field->check(value); !reason.empty()) {
      problem_ = at_line(name_, field_line_, reason);  // the line where the field begins
      return false;
    }
    description_[key] = std::move(value);
    return true;
  }

  // --- rows and the end ---

  bool finish_row() {
    // Keys may come in any order, so a missing column shows only at the end of the row.
    for (std::size_t i = 0; i < listing_column_count; ++i) {
      if (!row_seen_[i]) return fail("row has no \"" + std::string(listing_column_name(i)) + "\"");
    }
    const bool first_row = out_.points.empty();
    if (std::string reason = slot_order_problem(first_row, first_row ? 0 : out_.points.back().slot, row_slot_);
        !reason.empty()) {
      return fail(reason);
    }
    out_.points.push_back({static_cast<std::size_t>(row_slot_), row_values_[1], row_values_[2]});
    if (rows_ != nullptr) {
      listing_row row;
      row.slot = row_slot_;
      // Column 0 is the slot, which has its own field, so the values start at column 1:
      // row.values[0] is row_values_[1].
      std::copy(row_values_ + 1, row_values_ + listing_column_count, row.values.begin());
      rows_->push_back(row);
    }
    last_row_line_ = row_line_;
    return true;
  }

  bool finish_root() {
    // These checks wait for the end of the root because its keys may come in any order; "slots"
    // may well follow the rows it limits.
    if (!root_keys_.contains("rows")) return fail("no \"rows\" in the JSON object");
    for (const description_field& field : description_fields) {
      if (field.required && !description_.contains(field.name))
        return fail("no \"" + std::string(field.name) + "\" in the JSON object");
    }
    if (const auto slots = description_.find("slots"); slots != description_.end() && !out_.points.empty()) {
      const std::uint64_t count = slots->second.get<std::uint64_t>();
      // Slots rise from row to row, so testing the last one covers them all. With 1000 slots, 999
      // passes and 1000 is refused, with the line on which that row begins.
      if (out_.points.back().slot >= count) {
        problem_ = at_line(name_, last_row_line_,
                           "slot " + std::to_string(out_.points.back().slot) + " is not below the scan's " +
                               counted(count, "slot"));
        return false;
      }
    }
    // Either field is enough by itself: "points" alone for listings older than "axes", "axes"
    // alone otherwise.
    if (!description_.contains("points") && !description_.contains("axes"))
      return fail("no \"axes\" in the JSON object");
    if (description_.contains("axes")) {
      const sweep_settings settings = settings_of(description_);
      // "points" is a single number, so beside "axes" it can hold only if the axes are uniform and
      // have that count: 20 points against a count of 21 is refused.
      if (const auto points = description_.find("points");
          points != description_.end() &&
          (!uniform_axes(settings) || settings.axes[axis_a_0].count != points->second.get<std::uint64_t>())) {
        return fail("\"points\" does not match \"axes\"");
      }
      // Each axis has been checked by itself; this call judges the settings as a whole.
      if (const settings_refusal refusal = check_settings(settings); !refusal.empty())
        return fail("the scan's settings are refused: " + refusal.reason);
      out_.scan = scan_description(settings);
      return true;
    }
    for (const description_field& field : description_fields) {
      const auto value = description_.find(field.name);
      if (value == description_.end() || field.phrase == nullptr) continue;
      if (std::string phrase = field.phrase(value->second); !phrase.empty()) out_.scan.push_back(std::move(phrase));
    }
    return true;
  }

  listing_source& in_;
  const std::string& name_;
  curve& out_;
  std::vector<listing_row>* rows_;  // every column of each row, when wanted
  std::string problem_;
  // Innermost place last; empty before the root object opens and after it closes.
  std::vector<place> stack_;
  std::string pending_key_;  // the root or row key whose value comes next
  std::set<std::string> root_keys_;
  std::map<std::string, json> description_;
  json description_root_;
  // The open containers from the outermost to the innermost, pointing into description_root_.
  std::vector<json*> building_;
  std::string member_key_;
  std::size_t description_values_ = 0;
  std::array<bool, listing_column_count> row_seen_{};
  // By column; the entry for the slot is only its value as a double, so row_slot_ is used instead.
  double row_values_[listing_column_count] = {};
  std::uint64_t row_slot_ = 0;
  std::size_t column_ = 0;
  std::size_t row_line_ = 0;
  std::size_t field_line_ = 0;
  // The line where the last complete row begins, for the comparison with "slots" at the end.
  std::size_t last_row_line_ = 0;
};

}  // namespace

checked<listing_read> read_json_listing(listing_source& in, const std::string& name, bool with_rows) {
  listing_read read;
  listing_sax sax(in, name, read.curve, with_rows ? &read.rows : nullptr);
  // The last two arguments make the parser refuse anything after the closing brace except
  // whitespace, and refuse comments.
  const bool ok = json::sax_parse(listing_source_iterator(&in), listing_source_iterator(), &sax,
                                  json::input_format_t::json, true, false);
  // On failure the partly filled `read` is dropped, so the caller gets a whole listing or a
  // reason. The general text serves only when no handler has set a reason.
  if (!ok || !sax.problem().empty())
    return failure{sax.problem().empty() ? at_line(name, in.line(), "invalid JSON") : sax.problem()};
  return read;
}

}  // namespace vpscan
