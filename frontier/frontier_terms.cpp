#include "frontier/frontier_terms.hpp"

#include <algorithm>
#include <cstddef>

#include "frontier/elementary_enclosures.hpp"
#include "frontier/search_tuning.hpp"

// Enclosures of F and F'. For t <= 0.6 the series in z = t^2 is summed to N <= 40 terms (until z^N is
// below 2^-64), F = 2 sum_n k_{n+1} z^n and F' = 2 t sum_n (2n + 2) k_{n+2} z^n with
// k_j = 1 / ((2j-1)(2j+1)(2j+3)); both coefficient sequences decrease, so each tail is at most its
// first omitted coefficient times z^N / (1 - z). Enclosed, the sum is Horner's rule in interval
// arithmetic over interval coefficients (quotients of exact integers), with [0, that bound] as the
// last coefficient (elementary_enclosures.hpp). Beyond 0.6 the closed forms with E = F e^2,
//   E = 5/12 - 1/(4 t^2) + (1 - t^2)^2 atanh(t) / (4 t^3),
//   E' = 1/(2 t^3) + (1 - t^2) / (4 t^3) - (1 - t^2) atanh(t) / t^2 - 3 (1 - t^2)^2 atanh(t) / (4 t^4),
//   F = E / t^2, F' = E' / t^2 - 2 E / t^3,
// lose at most a factor 400 to cancellation at t = 0.6, and none at t = 1, where F = F' = 1/6.
// atanh(t) = log1p(2 t / (1 - t)) / 2, enclosed by proven_log1p; the double forms use the library's.

namespace vpscan {

namespace {

constexpr std::size_t table_size = series_terms + 3;

// k_j for j < table_size, each the nearest double.
const std::array<double, table_size>& coefficients() {
  static const std::array<double, table_size> table = [] {
    std::array<double, table_size> k{};
    for (std::size_t j = 1; j < table_size; ++j) {
      const double n = static_cast<double>(j);
      k[j] = 1.0 / ((2.0 * n - 1.0) * (2.0 * n + 1.0) * (2.0 * n + 3.0));
    }
    return k;
  }();
  return table;
}
double log1p_of(double x) { return std::log1p(x); }
interval log1p_of(const interval& x) { return proven_log1p(x); }

double coefficient_of(std::size_t j) { return coefficients()[j]; }

// Number of series terms that brings the tail below 2^-64 of the first term (at most series_terms).
std::size_t terms_for(double z) {
  std::size_t n = 1;
  for (double p = z; n < series_terms && p > series_cutoff; p *= z) ++n;
  return n;
}

// The series in doubles, and the number of terms used.
struct series_sum {
  double value;
  std::size_t terms;
};

series_sum series_value(double t) {
  const double z = t * t;
  const std::size_t n_terms = terms_for(z);
  double acc = coefficient_of(n_terms);
  for (std::size_t n = n_terms - 1; n-- > 0;) acc = coefficient_of(n + 1) + z * acc;
  return {2.0 * acc, n_terms};
}

series_sum series_slope(double t) {
  const double z = t * t;
  const std::size_t n_terms = terms_for(z);
  const auto c = [&](std::size_t n) { return static_cast<double>(2 * n + 2) * coefficient_of(n + 2); };
  double acc = c(n_terms - 1);
  for (std::size_t n = n_terms - 1; n-- > 0;) acc = c(n) + z * acc;
  return {2.0 * t * acc, n_terms};
}

// The coefficients of F's and F''s series as enclosures, index n < series_terms + 1:
// 2 k_{n+1} = 2 / ((2n+1)(2n+3)(2n+5)) and 2 (2n+2) k_{n+2} = 2 (2n+2) / ((2n+3)(2n+5)(2n+7)).
using series_table = std::array<interval, series_terms + 1>;

series_table series_coefficients(bool slope) {
  series_table c{};
  for (std::size_t n = 0; n <= series_terms; ++n) {
    const double j = static_cast<double>(2 * n + (slope ? 3 : 1));
    const double numerator = slope ? 2.0 * static_cast<double>(2 * n + 2) : 2.0;
    c[n] = point_interval(numerator) / point_interval(j * (j + 2.0) * (j + 4.0));  // exact integers
  }
  return c;
}

// The series' enclosure at t: its first N terms, N as for the double sum, and the tail's bound.
interval series_interval(const series_table& c, double t) {
  const interval z = sqr(point_interval(t));
  const std::size_t n = terms_for(t * t);
  const interval top{0.0, (c[n] / (point_interval(1.0) - point_interval(z.hi))).hi};
  return horner_enclosure(c.data(), n, top, z);
}

const series_table& f_coefficients() {
  static const series_table c = series_coefficients(false);
  return c;
}

const series_table& f_prime_coefficients() {
  static const series_table c = series_coefficients(true);
  return c;
}

template <class S>
S closed_atanh(const S& t) {
  return 0.5 * log1p_of((2.0 * t) / (1.0 - t));
}

template <class S>
S closed_value(const S& t) {
  const S t2 = t * t, t3 = t2 * t;
  const S one_minus = (1.0 - t) * (1.0 + t);
  const S e = (5.0 / S(lift(12.0, t)) - 1.0 / (4.0 * t2)) + (one_minus * one_minus) * closed_atanh(t) / (4.0 * t3);
  return e / t2;
}

template <class S>
S closed_slope(const S& t) {
  const S t2 = t * t, t3 = t2 * t, t4 = t2 * t2;
  const S one_minus = (1.0 - t) * (1.0 + t);
  const S a = closed_atanh(t);
  const S e = (5.0 / S(lift(12.0, t)) - 1.0 / (4.0 * t2)) + (one_minus * one_minus) * a / (4.0 * t3);
  const S e_slope = ((1.0 / (2.0 * t3) + one_minus / (4.0 * t3)) - one_minus * a / t2) -
                    3.0 * (one_minus * one_minus) * a / (4.0 * t4);
  return e_slope / t2 - 2.0 * e / t3;
}

// F and F' at t in [0, 1]: approximations in doubles, enclosures as intervals.
double f_at(double t) {
  if (t >= 1.0) return 1.0 / 6.0;
  return t <= series_limit ? series_value(t).value : closed_value(t);
}
double f_prime_at(double t) {
  if (t >= 1.0) return 1.0 / 6.0;
  return t <= series_limit ? series_slope(t).value : closed_slope(t);
}
interval f_enclosure(double t) {
  if (t >= 1.0) return rational(1.0, 6.0, interval{});
  thread_local value_memo<interval> memo;
  return memo.get(t, [](double x) {
    return x > series_limit ? closed_value(point_interval(x)) : series_interval(f_coefficients(), x);
  });
}
interval f_prime_enclosure(double t) {
  if (t >= 1.0) return rational(1.0, 6.0, interval{});
  thread_local value_memo<interval> memo;
  return memo.get(t, [](double x) {
    // The factor 2 of F' is in the table.
    return x > series_limit ? closed_slope(point_interval(x))
                            : point_interval(x) * series_interval(f_prime_coefficients(), x);
  });
}

}  // namespace

double series_f(double t) { return f_at(std::fabs(t)); }
double series_f_prime(double t) { return t < 0.0 ? -f_prime_at(-t) : f_prime_at(t); }

interval series_f(const interval& e) {
  const double lo = std::max(e.lo, -1.0), hi = std::min(e.hi, 1.0);
  if (lo >= 0.0) return {f_enclosure(lo).lo, f_enclosure(hi).hi};
  if (hi <= 0.0) return {f_enclosure(-hi).lo, f_enclosure(-lo).hi};
  return {f_enclosure(0.0).lo, f_enclosure(std::max(-lo, hi)).hi};
}

interval series_f_prime(const interval& e) {
  const double lo = std::max(e.lo, -1.0), hi = std::min(e.hi, 1.0);
  const double low = lo >= 0.0 ? f_prime_enclosure(lo).lo : -f_prime_enclosure(-lo).hi;
  const double high = hi >= 0.0 ? f_prime_enclosure(hi).hi : -f_prime_enclosure(-hi).lo;
  return {low, high};
}

interval sin_quarter(const interval& t) { return proven_sin(t); }

interval cos_quarter(const interval& t) { return proven_cos(t); }

}  // namespace vpscan
