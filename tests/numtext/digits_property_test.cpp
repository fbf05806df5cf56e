// Doubles over every binary exponent, subnormals included, against the C library's correctly
// rounded 16-digit decimal. Only within 0.002 units of a half may the 80-bit steps decide the
// last digit differently, and then by one unit at most.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "numtext.h"

namespace {

constexpr int kRandomCases = 1'000'000;
constexpr int kBinaryExponents = 2047;  // biased 0 (subnormals) to 2046

// 16 significant digits as a whole number and the power of ten of the first one.
struct Decimal16 {
  std::uint64_t digits;
  int power;
  bool operator==(const Decimal16&) const = default;
};

// The first `digitCount` digits of "%.Ne" output (d.ddd...e+XX) and its exponent.
Decimal16 parseScientific(const char* text, int digitCount) {
  Decimal16 r{0, 0};
  const char* p = text;
  for (int taken = 0; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && taken < digitCount) {
      r.digits = r.digits * 10 + static_cast<std::uint64_t>(*p - '0');
      ++taken;
    }
  }
  r.power = std::atoi(p + 1);
  return r;
}

Decimal16 fromDigits(const DecimalDigits& d) {
  Decimal16 r{0, pointPosition(d) - 1};
  for (int i = 0; i < kMaxDigits; ++i) {
    r.digits = r.digits * 10 + static_cast<std::uint64_t>(i < d.count ? d.digits[i] - '0' : 0);
  }
  return r;
}

// One unit of the 16th digit apart, across a power of ten as well.
bool adjacent(const Decimal16& a, const Decimal16& b) {
  constexpr std::uint64_t kLowest = 1'000'000'000'000'000ULL;
  constexpr std::uint64_t kHighest = 9'999'999'999'999'999ULL;
  if (a.power == b.power) return a.digits + 1 == b.digits || b.digits + 1 == a.digits;
  if (a.power + 1 == b.power) return a.digits == kHighest && b.digits == kLowest;
  if (b.power + 1 == a.power) return b.digits == kHighest && a.digits == kLowest;
  return false;
}

struct Tally {
  int checked = 0;
  int nearHalf = 0;
  int nearHalfDiffering = 0;
  int failures = 0;
};

// Checks one double; false after too many failures to go on.
bool check(double x, Tally& tally) {
  ++tally.checked;
  const DecimalDigits d = toDecimalDigits(x);
  const bool wellFormed = d.sign == (std::signbit(x) ? '-' : ' ') && d.count >= 1 &&
                          d.count <= kMaxDigits && d.digits[0] != '0' &&
                          d.digits[d.count - 1u] != '0';
  char rounded[40];
  char longer[64];
  std::snprintf(rounded, sizeof rounded, "%.15e", std::fabs(x));
  std::snprintf(longer, sizeof longer, "%.30e", std::fabs(x));
  const Decimal16 ours = fromDigits(d);
  const Decimal16 oracle = parseScientific(rounded, 16);
  // Digits 17 to 22 (from index 17 of "d.ddd..."): the part beyond the 16th digit in
  // millionths of a unit.
  const std::uint64_t tail = parseScientific(longer + 17, 6).digits;
  const bool nearHalf = tail > 498'000 && tail < 502'000;
  bool good = wellFormed && ours == oracle;
  if (nearHalf) {
    ++tally.nearHalf;
    if (ours != oracle) ++tally.nearHalfDiffering;
    good = wellFormed && (ours == oracle || adjacent(ours, oracle));
  }
  if (!good) {
    ADD_FAILURE() << std::hexfloat << x << " = " << longer << ": gave sign '" << d.sign << "' "
                  << digitText(d) << " E" << d.exponent << ", expected " << rounded
                  << (nearHalf ? " or one unit off" : "");
    ++tally.failures;
  }
  return tally.failures < 10;
}

void report(const char* what, const Tally& tally) {
  std::printf("[          ] %s: %d doubles, %d within 0.002 units of a half, %d of those decided "
              "the other way than correct rounding\n",
              what, tally.checked, tally.nearHalf, tally.nearHalfDiffering);
}

TEST(DigitsProperty, RandomDoublesOfEveryBinaryExponent) {
  std::mt19937_64 random(20240611);
  Tally tally;
  for (int i = 0; i < kRandomCases; ++i) {
    const std::uint64_t exponent = static_cast<std::uint64_t>(i % kBinaryExponents);
    std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0 && fraction == 0) fraction = 1;
    const std::uint64_t sign = random() & (std::uint64_t{1} << 63);
    if (!check(std::bit_cast<double>(sign | (exponent << 52) | fraction), tally)) break;
  }
  report("random", tally);
  EXPECT_GT(tally.nearHalf, 0);  // the band was met, so its exception was exercised
}

TEST(DigitsProperty, PowersOfTenAndTwoAndTheirNeighbours) {
  // Where the scaled value lies next to 0.1 or 1, the estimate and the correction of the point
  // position are decided.
  Tally tally;
  auto around = [&tally](double x) {
    check(x, tally);
    if (const double below = std::nextafter(x, 0.0); below != 0.0) check(below, tally);
    check(std::nextafter(x, std::numeric_limits<double>::infinity()), tally);
  };
  for (int n = -323; n <= 308; ++n) around(std::strtod(("1e" + std::to_string(n)).c_str(), nullptr));
  for (int n = -1074; n <= 1023; ++n) around(std::ldexp(1.0, n));
  check(std::numeric_limits<double>::max(), tally);
  report("boundaries", tally);
}

}  // namespace
