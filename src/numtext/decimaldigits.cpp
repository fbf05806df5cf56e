// Decimal digits of a double through 80-bit arithmetic: scale by a power of ten into [0.1, 1),
// add a fixed increment just short of half a unit of the 16th digit and take 16 digits exactly.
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

// Floor division for a positive divisor.
constexpr std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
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
  d.sign = std::signbit(x) ? '-' : ' ';
  const long double a = std::fabs(static_cast<long double>(x));  // exact; subnormals become normal

  // The estimate of the point position from the exponent and the top 8 bits: k or k + 1.
  const ExtendedBits bits = bitsOf(a);
  const std::int64_t e = bits.biasedExponent;
  const std::int64_t top = static_cast<std::int64_t>(bits.significand >> 56);
  int k = static_cast<int>(floorDivide(19728 * e + 77 * (e / 256) + 154 * top - 323162868, 65536));

  // s = a * 10^-k, one table factor per octal digit of |k|, lowest first, each product rounded.
  long double s = a;
  const std::array<long double, 19>& factors = k > 0 ? kNegativePowersOfTen : kPowersOfTen;
  int rest = k < 0 ? -k : k;
  for (int group = 0; rest != 0; ++group, rest /= 8) {
    assert(group < 3);
    const int octal = rest % 8;
    if (octal != 0) s *= factors[static_cast<std::size_t>(group * 7 + octal - 1)];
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

  writeDigits(digits, d.digits.data(), kMaxDigits);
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
