// vp from component 0's share and component 1's moment and correction: (partial + P_1) - C_1.
//
// No include guard on purpose: model/figures.hpp includes this for doubles, and SIMD kernels include
// it again inside their per-target namespace, so that the vector instantiation is compiled for that
// target from this same definition. Any T whose + and - are IEEE double operations gives the same
// bits lane by lane.
template <class T>
inline T vp_finish(T partial, T p1, T c1) {
  return (partial + p1) - c1;
}
