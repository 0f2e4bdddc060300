// The component moment for weight beta from its a, b basis, in the record's order of operations.
//
// No include guard on purpose: model/moment.cpp includes this for doubles, and SIMD kernels include
// it again inside their per-target namespace, so that the vector instantiation is compiled for that
// target from this same definition. k(x) turns a double into a T; any T whose +, -, * and / are IEEE
// double operations gives the same bits lane by lane. Needs model/moment.hpp.
template <class T, class K>
inline T moment_from_basis(const moment_basis& m, T beta, K k) {
  switch (m.kind) {
    case moment_case::a_zero: {
      const T beta_minus_one = beta - k(1.0);
      return (beta_minus_one * beta_minus_one) * k(m.half_square);
    }
    case moment_case::b_zero:
      return (beta * beta) * k(m.half_square);
    case moment_case::equal:
      return k(m.a2 * one_third);
    case moment_case::general:
      break;
  }
  const T one_minus_beta = k(1.0) - beta;
  const T sum = ((k(m.a6) * (beta * beta) + k(m.b6) * (one_minus_beta * one_minus_beta)) +
                 (k(m.a4 * m.b2) * beta) * (k(4.0) - k(7.0) * beta)) +
                (k(m.a2 * m.b4) * one_minus_beta) * (k(7.0) * beta - k(3.0));
  const T first = sum / k(m.d2_twice);
  const T w = (k(1.0) - one_minus_beta * (k(6.0) * beta)) * k(m.w_ab);
  return first + w * k(m.log_ab);
}
