// Decimal digits of a double through 80-bit arithmetic: scale by a power of ten into [0.1, 1),
// add a fixed increment just short of half a unit of the 16th digit and take 16 digits exactly.
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "numtext.h"
#include "numtext_internal.h"

namespace {

__extension__ typedef unsigned __int128 Uint128;

// 922 * 2^-64: 0.49982 units of the 16th digit of a value in [0.1, 1).
constexpr std::uint64_t kIncrement = 922;
// 1 - 922 * 2^-64, 0.FFFFFFFFFFFFFC66 hex.
constexpr long double kScaleLimit = 0xF.FFFFFFFFFFFFC66p-4L;
constexpr std::uint64_t kTenPow16 = 10'000'000'000'000'000ULL;
constexpr int kExtendedBias = 16383;

// The 64-bit significand and the biased exponent of an 80-bit value.
struct ExtendedBits {
  std::uint64_t significand;
  int biasedExponent;
};

ExtendedBits bitsOf(long double v) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  ExtendedBits bits{};
  std::memcpy(&bits.significand, bytes, 8);
  std::uint16_t signAndExponent = 0;
  std::memcpy(&signAndExponent, bytes + 8, 2);
  bits.biasedExponent = signAndExponent & 0x7FFF;
  return bits;
}

// The 80-bit form of a finite nonzero double's magnitude, taken from the double's own bits (the
// same values the conversion to long double gives, without a round trip through memory).
ExtendedBits extendedBitsOf(std::uint64_t doubleBits) {
  constexpr int kDoubleBias = 1023;
  const std::uint64_t fraction = doubleBits & ((std::uint64_t{1} << 52) - 1);
  const int exponent = static_cast<int>((doubleBits >> 52) & 0x7FF);
  if (exponent != 0) {
    return {(std::uint64_t{1} << 63) | (fraction << 11), exponent - kDoubleBias + kExtendedBias};
  }
  // Subnormal: fraction * 2^-1074, normalised so that its top bit is bit 63.
  const int leading = std::countl_zero(fraction);
  return {fraction << leading, kExtendedBias - 1074 + 63 - leading};
}

// Floor division for a positive divisor.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// "00", "01", ... "99" side by side.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the 4 digits of value (below 10000, leading zeros included) to out[0..3].
void writeFourDigits(std::uint32_t value, char* out) {
  std::memcpy(out, &kDigitPairs[2 * (value / 100)], 2);
  std::memcpy(out + 2, &kDigitPairs[2 * (value % 100)], 2);
}

// Writes the 16 digits of value (below 10^16, leading zeros included) to out[0..15]; four
// independent groups, so the divisions do not wait on each other.
void writeSixteenDigits(std::uint64_t value, char* out) {
  const std::uint64_t high = value / 100'000'000;
  const std::uint64_t low = value % 100'000'000;
  writeFourDigits(static_cast<std::uint32_t>(high / 10'000), out);
  writeFourDigits(static_cast<std::uint32_t>(high % 10'000), out + 4);
  writeFourDigits(static_cast<std::uint32_t>(low / 10'000), out + 8);
  writeFourDigits(static_cast<std::uint32_t>(low % 10'000), out + 12);
}

// Writes `count` digits of `value` (leading zeros included) into out[0..count-1].
void writeDigits(std::uint64_t value, char* out, int count) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

// Drops trailing zeros, keeping at least one digit.
void dropTrailingZeros(DecimalDigits& d) {
  while (d.count > 1 && d.digits[d.count - 1u] == '0') {
    --d.count;
    ++d.exponent;
  }
}

}  // namespace

int pointPosition(const DecimalDigits& d) { return d.count + d.exponent; }

DecimalDigits toDecimalDigits(std::int16_t n) {
  DecimalDigits d;
  d.sign = n < 0 ? '-' : ' ';
  // In 32 bits, so that -32768 has its magnitude.
  std::uint32_t magnitude = static_cast<std::uint32_t>(n < 0 ? -static_cast<std::int32_t>(n) : n);
  int count = 1;
  for (std::uint32_t rest = magnitude / 10; rest != 0; rest /= 10) ++count;
  writeDigits(magnitude, d.digits.data(), count);
  d.count = static_cast<std::uint8_t>(count);
  d.exponent = 0;
  return d;
}

DecimalDigits toDecimalDigits(double x) {
  DecimalDigits d;
  if (x == 0.0) return d;  // also -0: blank sign, digit 0
  const std::uint64_t doubleBits = std::bit_cast<std::uint64_t>(x);
  d.sign = (doubleBits >> 63) != 0 ? '-' : ' ';
  const long double a = std::fabs(static_cast<long double>(x));  // exact; subnormals become normal

  // The estimate of the point position from the exponent and the top 8 bits: k or k + 1. It is
  // floor(log10(a)) + 1 from below, in units of 2^-16: 19728 + 77/256 is 2^16 * log10(2), the
  // step of one binary exponent; 154 * top (top 128..255 for a significand of 1..2) the chord of
  // log10 over the significand, which lies below the curve; and 323162868 is
  // 19728 * 16383 + 77 * 63 + 154 * 128 - 65519: the exponent bias and the chord's start taken out,
  // and the + 1 added less a margin of 17 units.
  const ExtendedBits bits = extendedBitsOf(doubleBits);
  const std::int64_t e = bits.biasedExponent;
  const std::int64_t top = static_cast<std::int64_t>(bits.significand >> 56);
  int k = static_cast<int>(floorDivide(19728 * e + 77 * (e / 256) + 154 * top - 323162868, 65536));

  // s = a * 10^-k, one table factor per nonzero octal digit of |k|, lowest first, each product
  // rounded to the 64-bit significand.
  const std::array<long double, 19>& factors = k > 0 ? kNegativePowersOfTen : kPowersOfTen;
  const unsigned magnitude = static_cast<unsigned>(k < 0 ? -k : k);
  assert(magnitude < 6 * 64);
  long double s = a;
  for (unsigned group = 0; group < 3; ++group) {
    const unsigned octal = (magnitude >> (3 * group)) & 7;
    if (octal != 0) s *= factors[group * 7 + octal - 1];
  }
  if (s >= kScaleLimit) {
    s *= kNegativePowersOfTen[0];
    ++k;
  }

  // D = floor((s + 922 * 2^-64) * 10^16), exactly: s lies in [2^-4, 1), so it is a whole number
  // of units 2^-67, and so is the increment.
  const ExtendedBits scaled = bitsOf(s);
  const int shift = scaled.biasedExponent - (kExtendedBias - 4);  // 0..3
  assert(shift >= 0 && shift <= 3);
  const Uint128 units = (static_cast<Uint128>(scaled.significand) << shift) + (kIncrement << 3);
  const std::uint64_t digits = static_cast<std::uint64_t>((units * kTenPow16) >> 67);
  assert(digits >= kTenPow16 / 10 && digits < kTenPow16);

  writeSixteenDigits(digits, d.digits.data());
  d.count = kMaxDigits;
  d.exponent = static_cast<std::int16_t>(k - kMaxDigits);
  dropTrailingZeros(d);
  return d;
}

DecimalDigits roundDigits(const DecimalDigits& d, int keep) {
  assert(keep >= 0);
  DecimalDigits r = d;
  if (keep < r.count) {
    const char firstDropped = r.digits[static_cast<std::size_t>(keep)];
    r.exponent = static_cast<std::int16_t>(r.exponent + (r.count - keep));
    r.count = static_cast<std::uint8_t>(keep);
    if (firstDropped >= '5') {
      // Carry through the 9s: a digit that reaches 10 goes, and the 1 moves left.
      while (r.count > 0 && r.digits[r.count - 1u] == '9') {
        --r.count;
        ++r.exponent;
      }
      if (r.count == 0) {
        r.digits[0] = '1';
        r.count = 1;
      } else {
        ++r.digits[r.count - 1u];
      }
    } else if (r.count == 0) {
      return DecimalDigits{r.sign, 1, 0, {'0'}};
    }
  }
  dropTrailingZeros(r);
  return r;
}
