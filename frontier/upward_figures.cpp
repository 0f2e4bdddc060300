#include "frontier/upward_figures.hpp"

#include <cstddef>


// Built with -frounding-math. The figures are evaluated in a function of their own, called inside
// an upward_rounding scope and never inlined, so that none of their arithmetic can leave the scope;
// what is done outside it is conversion between the two interval forms, which is exact negation.
// F and F' are enclosed rounding to nearest, as everywhere else (frontier_terms.cpp memoises them per
// thread, so they must not depend on the rounding of whoever first asks), by a call of their own that
// sets MXCSR to nearest before it and back to upward after it.

namespace vpscan {

#if defined(VPSCAN_UPWARD_ROUNDING)

namespace {

// F(e) and F'(e) rounding to nearest; `slope` may be null.
[[gnu::noinline]] void nearest_series(const up_interval& e, up_interval* value, up_interval* slope) {
  const interval x = from_upward(e);
  interval f{}, f_prime{};
  const unsigned upward = read_mxcsr();
  write_mxcsr(upward & ~mxcsr_rounding_bits);  // rounding-control 00: to nearest
  f = series_f(x);
  if (slope != nullptr) f_prime = series_f_prime(x);
  write_mxcsr(upward);
  *value = to_upward(f);
  if (slope != nullptr) *slope = to_upward(f_prime);
}

}  // namespace

// Found by argument-dependent lookup from frontier_figures.
up_interval series_f(const up_interval& e) {
  up_interval f{};
  nearest_series(e, &f, nullptr);
  return f;
}

dual4<up_interval> series_f(const dual4<up_interval>& e) {
  dual4<up_interval> r{};
  up_interval slope{};
  nearest_series(e.v, &r.v, &slope);
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = slope * e.d[i];
  return r;
}

namespace {

dual4<up_interval> to_upward(const dual4<interval>& a) {
  dual4<up_interval> r{to_upward(a.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = to_upward(a.d[i]);
  return r;
}

dual4<interval> from_upward(const dual4<up_interval>& a) {
  dual4<interval> r{from_upward(a.v), {}};
  for (std::size_t i = 0; i < 4; ++i) r.d[i] = from_upward(a.d[i]);
  return r;
}

template <class T>
[[gnu::noinline]] void evaluate(const std::array<T, 6>* in, bool crossed, frontier_values<T>* out) {
  const std::array<T, 6>& x = *in;
  *out = frontier_figures(x[0], x[1], x[2], x[3], x[4], x[5], crossed);
}

template <class T, class U>
frontier_values<T> figures_upward(const std::array<T, 6>& in, bool crossed) {
  std::array<U, 6> up{};
  for (std::size_t i = 0; i < 6; ++i) up[i] = to_upward(in[i]);
  frontier_values<U> r{};
  {
    upward_rounding scope;
    evaluate(&up, crossed, &r);
  }
  return {from_upward(r.s),      from_upward(r.s_bar),  from_upward(r.vp),    from_upward(r.ratio0),
          from_upward(r.ratio1), from_upward(r.share0), from_upward(r.share1)};
}

}  // namespace

frontier_values<dual4<interval>> upward_figures(const std::array<dual4<interval>, 6>& in, bool crossed) {
  return figures_upward<dual4<interval>, dual4<up_interval>>(in, crossed);
}

frontier_values<interval> upward_figures(const std::array<interval, 6>& in, bool crossed) {
  return figures_upward<interval, up_interval>(in, crossed);
}

#else

frontier_values<dual4<interval>> upward_figures(const std::array<dual4<interval>, 6>& in, bool crossed) {
  return frontier_figures(in[0], in[1], in[2], in[3], in[4], in[5], crossed);
}

frontier_values<interval> upward_figures(const std::array<interval, 6>& in, bool crossed) {
  return frontier_figures(in[0], in[1], in[2], in[3], in[4], in[5], crossed);
}

#endif

}  // namespace vpscan
