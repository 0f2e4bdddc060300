// Scaled position of vp in a table of `slots` entries: vp * (slots - 1) + 0.5, with
// scale_minus_one = slots - 1 and half = 0.5 passed in the type T.
//
// No include guard on purpose: driver/slot_table.hpp includes this for doubles, and SIMD kernels
// include it again inside their per-target namespace (see model/lane_arith-inl.h).
template <class T>
inline T slot_position(T vp, T scale_minus_one, T half) {
  return vp * scale_minus_one + half;
}
