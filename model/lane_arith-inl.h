// The pieces of the record's arithmetic that SIMD kernels evaluate many lanes at a time: the sums of
// vp, of a mixing term and of s, each in the record's order of operations.
//
// No include guard on purpose: model/figures.hpp includes this for doubles, and SIMD kernels include
// it again inside their per-target namespace, so that the vector instantiation is compiled for that
// target from this same definition. Any T whose +, - and * are IEEE double operations gives the same
// bits lane by lane.

// The gamma-free products of a mixing term: a^2 beta, (2 a b) sqrt(beta (1 - beta)), b^2 (1 - beta).
template <class T>
struct mixing_products {
  T a2_beta;
  T ab2_sqrt_beta;
  T b2_one_minus;
};

template <class T>
inline mixing_products<T> mixing_products_of(T a2, T ab2, T b2, T beta, T sqrt_mix, T one_minus) {
  return {a2 * beta, ab2 * sqrt_mix, b2 * one_minus};
}

// Correction from the products: ((X * X) * half) / a2_plus_b2 with X = a2_beta + b2_one_minus and
// half = 0.5.
template <class T>
inline T correction_sum(T a2_beta, T b2_one_minus, T a2_plus_b2, T half) {
  const T x = a2_beta + b2_one_minus;
  return ((x * x) * half) / a2_plus_b2;
}

// vp from component 0's share and component 1's moment and correction: (partial + P_1) - C_1.
template <class T>
inline T vp_finish(T partial, T p1, T c1) {
  return (partial + p1) - c1;
}

// Mixing term from its gamma-free products and the terms of gamma:
// (((a2_beta gamma + ab2_sqrt_beta sqrt_mix) + b2_one_minus one_minus) + a2_beta) + b2_one_minus.
template <class T>
inline T mixing_sum(T a2_beta, T ab2_sqrt_beta, T b2_one_minus, T gamma, T sqrt_mix, T one_minus) {
  T t = a2_beta * gamma;
  t = t + ab2_sqrt_beta * sqrt_mix;
  t = t + b2_one_minus * one_minus;
  t = t + a2_beta;
  return t + b2_one_minus;
}

// s from both moments and mixing terms: ((((0 + P_0) - T_0 third) + P_1) - T_1 third) + third,
// with zero = 0 and third = one_third.
template <class T>
inline T s_sum(T p0, T t0, T p1, T t1, T zero, T third) {
  return ((((zero + p0) - t0 * third) + p1) - t1 * third) + third;
}
