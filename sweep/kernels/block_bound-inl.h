// Lower-bound test of one block: with x = (share_0 + share_1) - best and y = 3 x, the block's lower
// bound of s, share_0 + share_1 - sqrt(cos_sum^2 + sin_sum^2) / 3, lies above best exactly when
// x > 0 and y^2 > cos_sum^2 + sin_sum^2; `gap` is y^2 - (cos_sum^2 + sin_sum^2), so the block can be
// skipped when both `above` and `gap` are positive (NaN or an empty slot's +infinity never skip).
//
// No include guard on purpose: sweep/kernels/block_filter.cpp includes this once for doubles and once
// inside each SIMD target's namespace, so both forms are compiled from this one definition.
template <class T>
struct bound_test {
  T above;
  T gap;
};

template <class T>
inline bound_test<T> block_bound_test(T share, T best, T cos_sum, T sin_sum, T three) {
  const T x = share - best;
  const T y = x * three;
  return {x, y * y - (cos_sum * cos_sum + sin_sum * sin_sum)};
}
