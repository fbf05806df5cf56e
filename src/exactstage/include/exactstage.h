// The exact stage: every root of a polynomial with exact rational coefficients, each part the
// double nearest to it. It lives in a shared library of its own (FLINT and Arb), loaded by its full
// path right after the first frame is shown, so that the frame never waits for those libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

extern "C" {

// significand * 10^decimalExponent * 2^binaryExponent: a typed decimal has binaryExponent 0, a
// double decimalExponent 0. A zero significand is a zero coefficient.
struct ExactStageCoefficient {
  std::int64_t significand;
  std::int32_t decimalExponent;
  std::int32_t binaryExponent;
};

// One root: its real and imaginary part, each the double nearest to it (ties to even; a part not 0
// whose nearest double is 0 is the smallest double of its sign), or an infinity for a part beyond
// the double range. A real root has imaginary part +0 and real = 1.
struct ExactStageRoot {
  double re;
  double im;
  int real;
};

// The roots of sum coefficients[k] x^k, k = 0..degree (coefficients[degree] != 0), each as often
// as its multiplicity: the complex pairs by descending real part (positive imaginary part first,
// its conjugate next), then the real roots in descending order. Returns the number written:
// degree. A part beyond the double range is an infinity of its sign. Every root written is proven;
// where the stage has no proof for them (a defect of the stage), it writes none and returns
// kExactStageNoCertificate.
int wurzelixExactRoots(const ExactStageCoefficient* coefficients, int degree, ExactStageRoot* roots);

// What wurzelixExactRoots returns for roots it has no proof for.
inline constexpr int kExactStageNoCertificate = -1;

// The version of this interface the stage was built for; the program refuses any other.
extern const int wurzelixExactStageVersion;

// What the stage calls when FLINT, Arb, MPFR or GMP find no memory, or FLINT gives up: the
// program's end for error 7. It never returns, so nothing unwinds through their C frames.
using ExactStageFailure = void (*)();

// Called once, right after loading and before any root: routes the memory failures and FLINT's
// abort of the libraries the stage uses to `outOfMemory`.
void wurzelixExactStageStart(ExactStageFailure outOfMemory);

}  // extern "C"

// The version of the interface above (2: the version and the start function added; 3: no roots
// but kExactStageNoCertificate where the stage has no proof, never a row without one).
inline constexpr int kExactStageInterfaceVersion = 3;
// The layout of the structs the version stands for (sizes, offsets, member types): a change here
// must bump the version.
static_assert(sizeof(ExactStageCoefficient) == 16 && offsetof(ExactStageCoefficient, significand) == 0 &&
              offsetof(ExactStageCoefficient, decimalExponent) == 8 &&
              offsetof(ExactStageCoefficient, binaryExponent) == 12);
static_assert(std::is_same_v<decltype(ExactStageCoefficient::significand), std::int64_t> &&
              std::is_same_v<decltype(ExactStageCoefficient::decimalExponent), std::int32_t> &&
              std::is_same_v<decltype(ExactStageCoefficient::binaryExponent), std::int32_t>);
static_assert(sizeof(ExactStageRoot) == 24 && offsetof(ExactStageRoot, re) == 0 &&
              offsetof(ExactStageRoot, im) == 8 && offsetof(ExactStageRoot, real) == 16);
static_assert(std::is_same_v<decltype(ExactStageRoot::re), double> &&
              std::is_same_v<decltype(ExactStageRoot::im), double> &&
              std::is_same_v<decltype(ExactStageRoot::real), int>);

// The stage's file and its symbols.
inline constexpr const char* kExactStageLibrary = "libwurzelix-exact.so";
inline constexpr const char* kExactStageSymbol = "wurzelixExactRoots";
inline constexpr const char* kExactStageVersionSymbol = "wurzelixExactStageVersion";
inline constexpr const char* kExactStageStartSymbol = "wurzelixExactStageStart";
