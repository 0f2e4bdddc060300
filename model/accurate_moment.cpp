#include "model/accurate_moment.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

// Error analysis. Write x = a^2, y = b^2, m = (x + y) / 2, e = (x - y) / (x + y) in (-1, 1) and
// c = 1 - 6 beta (1 - beta) in [-1/2, 1]. Putting x = m (1 + e), y = m (1 - e) and ln(x / y) = 2 atanh(e)
// into the squares-only form of the general formula, the poles at e = 0 of its two terms cancel
// exactly and leave
//   P = m G,  G = 1/3 + (beta - 1/2) e + c F(e),  F(e) = 2 sum_{j>=1} e^(2j) / ((2j-1)(2j+1)(2j+3)).
// The formula's own terms T1 = S / (2 D^2) and T2 = W ln(a / b) meet with condition number
// kappa = (|T1| + |T2|) / |P|, a function of e and beta that grows like 1 / e^2 towards the diagonal.
// u = 2^-53 is the double rounding unit, u64 = 2^-64 that of long double. The maxima over beta quoted
// below come from tests/data/moment_bounds.py; each bound falls as the zone is entered from its limit.
//
// Case 4 has three zones, chosen from d = (a - b)(a + b) and s = a^2 + b^2 as computed (a few u off the
// exact ones; each bound holds a little beyond its limit):
// - |e| >= 4/5: the strict evaluation itself, bit for bit. Bounding every rounding of its order of
//   operations term by term (squares, D from rounded squares, D^2, D^3, W, a / b and a log within 1 ulp)
//   gives at most 8.5e-15 relative, to first order, for every beta.
// - 3/5 <= |e| < 4/5: (S D + 2 c x^2 y^2 ln(x / y)) / (2 D^3) in long double, with D = (a - b)(a + b)
//   where a - b and a + b are exact (a / b < 3). Here kappa <= 6.9 and |T2| / |P| <= 3.9. ln(x / y) is
//   the double log1p of t = (x - y) / y, within 1 ulp (2u relative) by glibc's bound for x86-64, plus
//   the first-order correction for rounding t to double. Error at most 3.9 * 2u + 30 u64 kappa + u,
//   below 1e-15 (4 ulps in log1p would still keep it below 2e-15).
// - |e| < 3/5: m G in double, F truncated after 28 terms (the tail is below 2.1e-18, G above 0.08).
//   a - b is exact (a / b < 2), so d and s carry at most 2u and e at most 5u; the positive polynomial
//   in e^2 is within 25u and F within 38u; c is within 5.5u absolute; with the two sums, G's absolute
//   error over G, plus 3u for m G, is at most 6.4e-15.
//
// Cost: the series zone is about 30 multiply-adds and a division, in four independent chains; the
// middle zone some 30 x87 operations and one log1p; the strict zone and cases 1 to 3 cost what the
// strict moment costs. Split by accurate_basis_of and accurate_moment_at, a sweep over beta pays the
// series, the long-double powers and the logarithm once per (a, b); per beta the series zone costs
// five operations and the middle zone a dozen x87 ones.

namespace vpscan {

static_assert(std::numeric_limits<long double>::digits >= 64, "the middle zone needs a 64-bit significand");

namespace {

constexpr double far_zone = 0.8;
constexpr double series_zone = 0.6;

// Element j - 1 is 1 / ((2j - 1)(2j + 1)(2j + 3)), j = 1 to 28: the coefficients of F(e) / (2 e^2) in
// powers of e^2, each the double nearest to its rational.
constexpr std::array<double, 28> series_coefficients = [] {
  std::array<double, 28> q{};
  for (int j = 1; j <= 28; ++j) {
    q[static_cast<std::size_t>(j - 1)] = 1.0 / static_cast<double>((2 * j - 1) * (2 * j + 1) * (2 * j + 3));
  }
  return q;
}();

// Near the diagonal, |e| < 3/5: e and F(e), which depend on d and s only. The 28-term polynomial in
// z = e^2 runs as four Horner chains in z^4, joined by Horner in z; all terms positive.
struct series_terms {
  double e, f;
};

series_terms series_of(double d, double s) {
  const double e = d / s;
  const double z = e * e;
  const double w = (z * z) * (z * z);
  double chain[4];
  for (std::size_t r = 0; r < 4; ++r) {
    double acc = series_coefficients[24 + r];
    for (std::size_t i = 6; i-- > 0;) acc = series_coefficients[4 * i + r] + w * acc;
    chain[r] = acc;
  }
  const double sum = chain[0] + z * (chain[1] + z * (chain[2] + z * chain[3]));
  return {e, (z + z) * sum};
}

// m G with G summed as (1/3 + (beta - 1/2) e) + c F, m = s / 2.
double series_finish(double beta, double e, double f, double half_sum) {
  const double c = 1.0 - (1.0 - beta) * (6.0 * beta);
  const double g = (one_third + (beta - 0.5) * e) + c * f;
  return half_sum * g;
}

double near_diagonal(double beta, double d, double s) {
  const series_terms t = series_of(d, s);
  return series_finish(beta, t.e, t.f, s * 0.5);
}

// Middle zone, 3/5 <= |e| < 4/5: (S D + 2 c x^2 y^2 ln(x / y)) / (2 D^3) in long double.
double middle_zone(double a, double b, double beta) {
  using wide = long double;
  const wide aw = static_cast<wide>(a);
  const wide bw = static_cast<wide>(b);
  const wide p = static_cast<wide>(beta);
  const wide q = 1.0L - p;
  const wide x = aw * aw;
  const wide y = bw * bw;
  const wide d = (aw - bw) * (aw + bw);
  const wide sum = ((x * x * x) * (p * p) + (y * y * y) * (q * q)) + ((x * x) * y) * p * (4.0L - 7.0L * p) +
                   (x * (y * y)) * q * (7.0L * p - 3.0L);
  const wide c = 1.0L - q * (6.0L * p);
  const wide t = d / y;
  const double t_double = static_cast<double>(t);
  const double correction = static_cast<double>(t - static_cast<wide>(t_double)) / (1.0 + t_double);
  const wide log_ratio = static_cast<wide>(std::log1p(t_double)) + static_cast<wide>(correction);
  const wide numerator = sum * d + (c + c) * ((x * x) * (y * y)) * log_ratio;
  return static_cast<double>(numerator / ((d + d) * (d * d)));
}

// The middle zone's (a, b) part: the same long-double operations as middle_zone, each product kept
// in the association middle_zone's expressions give it.
void middle_basis(double a, double b, accurate_basis& m) {
  using wide = long double;
  const wide aw = static_cast<wide>(a);
  const wide bw = static_cast<wide>(b);
  const wide x = aw * aw;
  const wide y = bw * bw;
  const wide d = (aw - bw) * (aw + bw);
  const wide t = d / y;
  const double t_double = static_cast<double>(t);
  const double correction = static_cast<double>(t - static_cast<wide>(t_double)) / (1.0 + t_double);
  m.x3 = (x * x) * x;
  m.y3 = (y * y) * y;
  m.x2y = (x * x) * y;
  m.xy2 = x * (y * y);
  m.xxyy = (x * x) * (y * y);
  m.d = d;
  m.log_ratio = static_cast<wide>(std::log1p(t_double)) + static_cast<wide>(correction);
  m.denominator = (d + d) * (d * d);
}

double middle_finish(const accurate_basis& m, double beta) {
  using wide = long double;
  const wide p = static_cast<wide>(beta);
  const wide q = 1.0L - p;
  const wide sum = (m.x3 * (p * p) + m.y3 * (q * q)) + m.x2y * p * (4.0L - 7.0L * p) + m.xy2 * q * (7.0L * p - 3.0L);
  const wide c = 1.0L - q * (6.0L * p);
  const wide numerator = sum * m.d + (c + c) * m.xxyy * m.log_ratio;
  return static_cast<double>(numerator / m.denominator);
}

}  // namespace

accurate_basis accurate_basis_of(double a, double b) {
  accurate_basis m{};
  m.zone = accurate_zone::strict;
  if (std::fabs(a) <= default_eps_a || std::fabs(b) <= default_eps_a || std::fabs(a - b) <= default_eps_a) {
    m.strict = moment_basis_of(a, b);
    return m;
  }
  const double d = (a - b) * (a + b);
  const double s = a * a + b * b;
  const double spread = std::fabs(d);
  if (spread >= far_zone * s) {
    m.strict = moment_basis_of(a, b);
  } else if (spread < series_zone * s) {
    m.zone = accurate_zone::series;
    const series_terms t = series_of(d, s);
    m.e = t.e, m.f = t.f, m.half_sum = s * 0.5;
  } else {
    m.zone = accurate_zone::middle;
    middle_basis(a, b, m);
  }
  return m;
}

double accurate_moment_at(const accurate_basis& m, double beta) {
  switch (m.zone) {
    case accurate_zone::series: return series_finish(beta, m.e, m.f, m.half_sum);
    case accurate_zone::middle: return middle_finish(m, beta);
    case accurate_zone::strict: break;
  }
  return moment_at(m.strict, beta);
}

double accurate_component_moment(double a, double b, double beta) {
  if (std::fabs(a) <= default_eps_a || std::fabs(b) <= default_eps_a || std::fabs(a - b) <= default_eps_a) {
    return component_moment(a, b, beta);
  }
  const double d = (a - b) * (a + b);
  const double s = a * a + b * b;
  const double spread = std::fabs(d);
  if (spread >= far_zone * s) return component_moment(a, b, beta);
  if (spread < series_zone * s) return near_diagonal(beta, d, s);
  return middle_zone(a, b, beta);
}

}  // namespace vpscan
