#pragma once

// The one table of the record's fields: each name (as listings, JSON and Python spell it) beside the
// member it reads. Every header, row, writer, reader and the Python dtype derive from it, so a field
// is added, renamed or reordered here alone.

#include <array>
#include <cstddef>
#include <string_view>

#include "model/s_vp_tp.hpp"

namespace vpscan {

// One field: its name and where it lives in the record (member array and component; index 0 for the
// scalars s and vp, which are read through `scalar`).
struct record_field {
  std::string_view name;
  double s_vp_tp::*scalar;      // s or vp, else null
  double (s_vp_tp::*pair)[2];  // a, b, beta, gamma or P, else null
  std::size_t component;

  double of(const s_vp_tp& r) const { return scalar != nullptr ? r.*scalar : (r.*pair)[component]; }
};

// Every field in declaration order: s, vp, a_0, a_1, b_0, b_1, beta_0, beta_1, gamma_0, gamma_1, P_0, P_1.
inline constexpr std::array<record_field, 12> record_fields{{
    {"s", &s_vp_tp::s, nullptr, 0},
    {"vp", &s_vp_tp::vp, nullptr, 0},
    {"a_0", nullptr, &s_vp_tp::a, 0},
    {"a_1", nullptr, &s_vp_tp::a, 1},
    {"b_0", nullptr, &s_vp_tp::b, 0},
    {"b_1", nullptr, &s_vp_tp::b, 1},
    {"beta_0", nullptr, &s_vp_tp::beta, 0},
    {"beta_1", nullptr, &s_vp_tp::beta, 1},
    {"gamma_0", nullptr, &s_vp_tp::gamma, 0},
    {"gamma_1", nullptr, &s_vp_tp::gamma, 1},
    {"P_0", nullptr, &s_vp_tp::P, 0},
    {"P_1", nullptr, &s_vp_tp::P, 1},
}};
inline constexpr std::size_t record_field_count = record_fields.size();

// The ten fields of a listing row after its slot, in column order: vp, s, a_0, ..., gamma_1 (vp
// first: a listing is read by vp).
inline constexpr std::array<std::size_t, 10> listing_field_order{1, 0, 2, 3, 4, 5, 6, 7, 8, 9};
inline constexpr std::size_t listing_value_count = listing_field_order.size();

// Name of column c of a listing row after the slot.
constexpr std::string_view listing_field_name(std::size_t c) { return record_fields[listing_field_order[c]].name; }

// The ten listing values of a record, in column order.
inline std::array<double, listing_value_count> listing_values(const s_vp_tp& r) {
  std::array<double, listing_value_count> values{};
  for (std::size_t c = 0; c < listing_value_count; ++c) values[c] = record_fields[listing_field_order[c]].of(r);
  return values;
}

}  // namespace vpscan
