// Radii set exactly: mag_set_d may round a power of 2 up, and a test of an interval's ends needs
// the ends it writes.
#pragma once

#include <mag.h>

#include <cmath>

// m = r exactly, r 0 or a power of 2.
inline void setPowerOfTwo(mag_t m, double r) {
  if (r == 0) {
    mag_zero(m);
    return;
  }
  int e = 0;
  std::frexp(r, &e);
  mag_set_ui_2exp_si(m, 1, e - 1);
}
