#pragma once

// A scope in which SSE arithmetic rounds upward (x86-64 only): MXCSR's rounding control is set to
// upward at its start and the caller's MXCSR is put back at its end. Each thread has its own MXCSR,
// and doubles are SSE arithmetic on x86-64, so the scope changes nothing of other threads.
// Code that runs inside must be built with -frounding-math (nothing folded or moved as if rounding
// to nearest) and must keep its arithmetic between the two writes: volatile asm keeps its order
// against other volatile asm and against calls, so arithmetic kept inside a function called within
// the scope runs with the scope's rounding.

#if defined(__x86_64__) && defined(__SSE2__)
#define VPSCAN_UPWARD_ROUNDING 1

namespace vpscan {

// MXCSR's rounding-control bits (13 and 14) and their value for rounding upward.
inline constexpr unsigned mxcsr_rounding_bits = 0x6000u;
inline constexpr unsigned mxcsr_upward = 0x4000u;

inline unsigned read_mxcsr() {
  unsigned value = 0;
  asm volatile("stmxcsr %0" : "=m"(value) : : "memory");
  return value;
}

inline void write_mxcsr(unsigned value) { asm volatile("ldmxcsr %0" : : "m"(value) : "memory"); }

class upward_rounding {
 public:
  upward_rounding() : saved_(read_mxcsr()) { write_mxcsr((saved_ & ~mxcsr_rounding_bits) | mxcsr_upward); }
  ~upward_rounding() { write_mxcsr(saved_); }
  upward_rounding(const upward_rounding&) = delete;
  upward_rounding& operator=(const upward_rounding&) = delete;

 private:
  unsigned saved_ = 0;
};

}  // namespace vpscan

#endif
