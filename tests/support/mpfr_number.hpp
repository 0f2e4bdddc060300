#pragma once

// An MPFR number of a given precision, freed on scope exit: the exact side of the tests that check
// enclosures against MPFR.

#include <mpfr.h>

namespace vpscan {

class mpfr_number {
 public:
  explicit mpfr_number(mpfr_prec_t bits) { mpfr_init2(value_, bits); }
  ~mpfr_number() { mpfr_clear(value_); }
  mpfr_number(const mpfr_number&) = delete;
  mpfr_number& operator=(const mpfr_number&) = delete;
  mpfr_ptr get() { return value_; }

 private:
  mpfr_t value_;
};

}  // namespace vpscan
