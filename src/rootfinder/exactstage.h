// The exact stage: every root of a polynomial with exact rational coefficients, each part the
// double nearest to it. It lives in a shared library of its own (FLINT and Arb), loaded when the
// first polynomial is solved, so that the first frame never waits for those libraries.
#pragma once

#include <cstdint>

extern "C" {

// significand * 10^decimalExponent * 2^binaryExponent: a typed decimal has binaryExponent 0, a
// double decimalExponent 0. A zero significand is a zero coefficient.
struct ExactStageCoefficient {
  std::int64_t significand;
  std::int32_t decimalExponent;
  std::int32_t binaryExponent;
};

// One root: its real and imaginary part, each the double nearest to it (ties to even), or an
// infinity for a part beyond the double range; where the stage's budget ends first, a point of a
// certified region that holds the root (see exactstage.cpp). A real root has imaginary part +0 and
// real = 1.
struct ExactStageRoot {
  double re;
  double im;
  int real;
};

// The roots of sum coefficients[k] x^k, k = 0..degree (coefficients[degree] != 0), each as often
// as its multiplicity: the complex pairs by descending real part (positive imaginary part first,
// its conjugate next), then the real roots in descending order. Returns the number written
// (degree), or -1 without any root when one surely lies beyond the double range.
int wurzelixExactRoots(const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots);

}  // extern "C"

// The name the stage is loaded by.
inline constexpr const char* kExactStageLibrary = "libwurzelix-exact.so";
inline constexpr const char* kExactStageSymbol = "wurzelixExactRoots";
