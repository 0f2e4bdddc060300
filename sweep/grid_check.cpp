/*
 * Tests sweep settings rule by rule and turns the first broken one into a refusal with a field, a
 * fault and a readable reason. The axes go through check_axis before the slot count, the vp window
 * and the grid size are looked at, so the later tests can rely on valid axes.
 */
#include "sweep/grid_check.hpp"

#include <charconv>
#include <initializer_list>
#include <string_view>

#include "sweep/grid_limits.hpp"

namespace vpscan {

namespace {

// The parts one after the other (appended: GCC 12 warns falsely, -Wrestrict, on operator+ chains).
std::string text_of(std::initializer_list<std::string_view> parts) {
  std::string text;
  // The views may point into temporaries such as number(x), which live until the caller's full
  // expression ends; the text is copied here before that.
  for (const std::string_view part : parts) text += part;
  return text;
}

// The shortest text that reads back to x.
std::string number(double x) {
  // The shortest form of a double takes at most 24 characters, so the conversion cannot run out of
  // room and its error code is not read.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, x).ptr;
  return std::string(text, end);
}

bool in_unit(double x) { return x >= 0.0 && x <= 1.0; }  // false for NaN

settings_refusal refusal(settings_field field, settings_fault fault, std::string reason) {
  settings_refusal out;
  out.field = field;
  out.fault = fault;
  out.reason = std::move(reason);
  return out;
}

}  // namespace

settings_refusal check_axis(const axis_range& axis, std::size_t index) {
  const std::string prefix = text_of({"axis ", axis_names[index], ": "});
  settings_refusal out;
  // This test comes first because NaN fails it, which leaves ordinary numbers for the comparisons
  // below.
  if (!in_unit(axis.lo) || !in_unit(axis.hi)) {
    // When both bounds are bad, lo is the one reported: lo -1 with hi 2 gives upper false.
    const bool upper = in_unit(axis.lo);
    out = refusal(settings_field::axis, settings_fault::outside_unit,
                  text_of({prefix, upper ? "hi " : "lo ", number(upper ? axis.hi : axis.lo), " is not in [0, 1]"}));
    out.upper = upper;
  } else if (axis.lo > axis.hi) {
    out = refusal(settings_field::axis, settings_fault::reversed,
                  text_of({prefix, "lo ", number(axis.lo), " is above hi ", number(axis.hi)}));
  } else if (axis.count < 1 || axis.count > max_axis_points) {
    out = refusal(
        settings_field::axis, settings_fault::count,
        text_of({prefix, "count ", std::to_string(axis.count), " is not in 1 to ", std::to_string(max_axis_points)}));
  } else if (axis.lo == axis.hi && axis.count > 1) {
    out = refusal(settings_field::axis, settings_fault::one_value,
                  text_of({prefix, "lo and hi are both ", number(axis.lo), " with count ", std::to_string(axis.count),
                           "; a fixed axis has count 1"}));
  } else if (axis.lo < axis.hi && axis.count == 1) {
    // With count 1 axis_value returns lo alone, so a range such as 0.25 to 0.5 would never reach
    // its hi.
    out = refusal(settings_field::axis, settings_fault::count,
                  text_of({prefix, "count 1 with lo ", number(axis.lo), " below hi ", number(axis.hi)}));
  }
  // The index is set for a valid axis too, so only the field tells whether there is a refusal.
  out.axis = index;
  return out;
}

settings_refusal check_settings(const sweep_settings& settings) {
  for (std::size_t a = 0; a < axis_count; ++a) {
    if (settings_refusal out = check_axis(settings.axes[a], a); !out.empty()) return out;
  }
  if (settings.slots < 1 || settings.slots > max_slots) {
    return refusal(settings_field::slots, settings_fault::slots,
                   text_of({"slots ", std::to_string(settings.slots), " is not in 1 to ", std::to_string(max_slots)}));
  }
  const double lo = settings.vp_lo, hi = settings.vp_hi;
  if (!in_unit(lo) || !in_unit(hi)) {
    const bool upper = in_unit(lo);
    settings_refusal out =
        refusal(settings_field::vp_window, settings_fault::outside_unit,
                text_of({"vp window: ", upper ? "hi " : "lo ", number(upper ? hi : lo), " is not in [0, 1]"}));
    out.upper = upper;
    return out;
  }
  // Equal bounds are refused here, unlike on an axis, where lo == hi with count 1 is valid.
  if (!(lo < hi)) {
    return refusal(settings_field::vp_window, settings_fault::reversed,
                   text_of({"vp window: lo ", number(lo), " is not below hi ", number(hi)}));
  }
  if (!(hi - lo >= min_vp_width)) {
    return refusal(settings_field::vp_window, settings_fault::narrow,
                   text_of({"vp window ", number(lo), ":", number(hi), " is narrower than ", number(min_vp_width)}));
  }
  // grid_size returns UINT64_MAX when the product overflows, so such a grid is still refused as
  // long as the cap is below that value.
  if (grid_size(settings) > max_grid_points) {
    std::string shape;
    for (const axis_range& axis : settings.axes)
      shape.append(shape.empty() ? "" : " x ").append(std::to_string(axis.count));
    return refusal(settings_field::grid_size, settings_fault::too_large,
                   text_of({"the grid of ", shape, " points is above the maximum of ", std::to_string(max_grid_points),
                            " points"}));
  }
  return {};
}

}  // namespace vpscan
