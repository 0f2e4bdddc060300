// Scaled position of vp in a table over a vp window: (vp - lo) * scale + 0.5, with the window's lo,
// scale = (slots - 1) / (hi - lo) and half = 0.5 passed in the type T.
//
// No include guard on purpose: sweep/slot_table.hpp includes this for doubles, and SIMD kernels
// include it again inside their per-target namespace (see model/lane_arith-inl.h).
template <class T>
inline T slot_position(T vp, T lo, T scale, T half) {
  return (vp - lo) * scale + half;
}
