/*
 * Turns the text of the grid options (axis ranges, the vp window, the K/N part) into typed values,
 * or into a one-line reason for refusing them. Each check function runs the parser of its option
 * and passes on only the error, so a check and the later parse cannot disagree. apply_grid_options
 * expects texts that have passed those checks: it parses them again, fills the sweep settings and
 * has the whole validated, because some limits concern all axes together.
 */
#include "explorer/grid_options.hpp"

#include <optional>

#include "io/number_parse.hpp"
#include "io/reason_text.hpp"

namespace vpscan {

namespace {

// "a_0=0.2:0.8:4" gives lo 0.2, hi 0.8, count 4; "a_0=0.5" gives lo = hi = 0.5, count 1.
struct axis_option {
  std::size_t axis = 0;
  double lo = 0.0, hi = 0.0;
  std::optional<std::uint32_t> count;  // empty: --points; 1 for NAME=V
};

// Keeps empty parts, so "0.1::5" yields three and an empty text yields one; callers may thus read
// parts[0] unchecked. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Parses one --axis value, or says why it is refused.
checked<axis_option> parse_axis_option(std::string_view text) {
  const auto refused = [](std::string reason) { return failure{std::move(reason)}; };
  axis_option out;
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return refused(joined({quoted(text), " is not NAME=LO:HI[:N] or NAME=V"}));
  const std::string_view name = text.substr(0, equals);
  std::optional<std::size_t> axis;
  for (std::size_t a = 0; a < axis_count; ++a) {
    if (name == axis_names[a]) axis = a;
  }
  // The names are spelled out here by hand and must follow axis_names.
  if (!axis) return refused(joined({quoted(name), " is not an axis (a_0, b_0, beta_0, beta_1 or gamma_0)"}));
  const std::string prefix = joined({name, ": "});
  const std::string_view range = text.substr(equals + 1);
  const std::vector<std::string_view> parts = split(range, ':');
  if (parts.size() > 3) return refused(joined({prefix, quoted(range), " is not LO:HI[:N] or V"}));
  double values[2] = {};
  for (std::size_t i = 0; i < std::min<std::size_t>(parts.size(), 2); ++i) {
    const checked<double> v = parse_fraction(parts[i]);
    if (!v.ok()) return refused(joined({prefix, v.error()}));
    values[i] = *v;
  }
  out.axis = *axis;
  // A single value leaves before the order test below, which would refuse lo == hi.
  if (parts.size() == 1) {
    out.lo = out.hi = values[0];
    out.count = 1;
    return out;
  }
  out.lo = values[0], out.hi = values[1];
  // Written as a negation so that an unordered comparison (NaN) is refused too.
  if (!(out.lo < out.hi)) {
    if (out.lo == out.hi) {
      return refused(
          joined({prefix, "the range ", quoted(range), " holds one value; fix the axis with ", name, "=", parts[0]}));
    }
    return refused(joined({prefix, "LO ", quoted(parts[0]), " is above HI ", quoted(parts[1])}));
  }
  // N starts at 2, as a single value has its own form, NAME=V.
  if (parts.size() == 3) {
    const checked<std::uint64_t> n = parse_count(parts[2], 2, max_axis_points);
    if (!n.ok()) return refused(joined({prefix, "N: ", n.error()}));
    out.count = static_cast<std::uint32_t>(*n);
  }
  return out;
}

}  // namespace

std::string check_axis_option(std::string_view text) { return parse_axis_option(text).error(); }

std::string check_vp_range_option(std::string_view text) { return parse_vp_range_option(text).error(); }

checked<vp_window_option> parse_vp_range_option(std::string_view text) {
  const auto refused = [](std::string reason) { return failure{std::move(reason)}; };
  const std::vector<std::string_view> parts = split(text, ':');
  if (parts.size() != 2) return refused(joined({quoted(text), " is not LO:HI"}));
  const checked<double> lo = parse_fraction(parts[0]);
  if (!lo.ok()) return refused(joined({"LO: ", lo.error()}));
  const checked<double> hi = parse_fraction(parts[1]);
  if (!hi.ok()) return refused(joined({"HI: ", hi.error()}));
  if (!(*lo < *hi)) return refused(joined({"LO ", quoted(parts[0]), " is not below HI ", quoted(parts[1])}));
  // Tested after the order, so that a reversed window gets the clearer message. The text repeats
  // the value of min_vp_width and must change with it.
  if (!(*hi - *lo >= min_vp_width)) return refused(joined({quoted(text), " is narrower than 1e-12"}));
  return vp_window_option{*lo, *hi};
}

// Every axis first gets 0 to 1 with `points` values, then the options overwrite theirs in turn, so
// the last one for an axis wins. A refused text is not reported here: its fallback would overwrite
// axis 0. `settings` stays modified even when a problem is returned.
std::string apply_grid_options(std::uint32_t points, const std::vector<std::string>& axes, const std::string& vp_range,
                               sweep_settings& settings) {
  for (axis_range& axis : settings.axes) axis = {0.0, 1.0, points};
  for (const std::string& text : axes) {
    const axis_option parsed = parse_axis_option(text).value_or(axis_option{});
    settings.axes[parsed.axis] = {parsed.lo, parsed.hi, parsed.count.value_or(points)};
  }
  const vp_window_option window =
      vp_range.empty() ? vp_window_option{} : parse_vp_range_option(vp_range).value_or(vp_window_option{});
  settings.vp_lo = window.lo, settings.vp_hi = window.hi;
  return command_line_problem(check_settings(settings));
}

// Names the option to correct in front of the reason; an empty result means no refusal.
std::string command_line_problem(const settings_refusal& refusal) {
  switch (refusal.field) {
    case settings_field::none:
      return {};
    case settings_field::axis:
      return joined({"--axis: ", refusal.reason});
    case settings_field::slots:
      return joined({"--slots: ", refusal.reason});
    case settings_field::vp_window:
      return joined({"--vp-range: ", refusal.reason});
    case settings_field::grid_size:
      break;
  }
  return refusal.reason;  // the grid is --points and every --axis together
}

checked<scan_part> parse_part_option(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    std::string reason = "'";
    reason.append(text).append("' is not of the form K/N");
    return failure{reason};
  }
  // N is parsed first because it is the upper bound for K. K counts from 1 on the command line but
  // from 0 in scan_part: "3/8" becomes {2, 8}.
  const checked<std::uint64_t> count = parse_count(text.substr(slash + 1), 2, max_parts);
  if (!count.ok()) return failure{std::string("N: ").append(count.error())};
  const checked<std::uint64_t> index = parse_count(text.substr(0, slash), 1, *count);
  if (!index.ok()) return failure{std::string("K: ").append(index.error())};
  return scan_part{static_cast<std::uint32_t>(*index - 1), static_cast<std::uint32_t>(*count)};
}

std::string check_part_option(std::string_view text) { return parse_part_option(text).error(); }

}  // namespace vpscan
