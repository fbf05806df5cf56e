// The prompted number input and the conversion of a typed entry into a 16-bit integer or a double.
//
// Decimal conversion: the entry gives at most 18 significant digits m (m < 10^18 < 2^63) and a
// power of ten e, and the result is m * 10^e rounded once to the nearest double, ties to even.
// The first way that applies:
//   1. m < 2^53 and 10^e (or the part of it that m can absorb) exact in a double: one IEEE
//      multiplication or division, which rounds once.
//   2. |e| <= 27: m and 10^|e| are exact with a 64-bit significand, so m * 10^e in long double is
//      rounded once to 64 bits; rounding that to 53 bits is the correct result unless the 64-bit
//      value lies exactly on a midpoint between two doubles.
//   3. Otherwise m * 10^e with a 64-bit significand from a table of powers, a few units of the
//      last place off; the nearest double is certain unless it lies close to a midpoint.
//   4. The rest (about one in 250 of the numbers left to 3, and the edges of the double range):
//      exact integer arithmetic, the value as a quotient of big integers, its 53-bit quotient
//      (fewer for subnormals) and the remainder deciding the rounding.
#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "console_internal.h"

namespace {

static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");
static_assert(std::numeric_limits<double>::is_iec559);

constexpr int kSignificantDigits = 18;  // more digits are dropped, counting only for the point
constexpr int kExponentLimit = 100000;  // far beyond any double; keeps the sum in an int

// --- Exact arithmetic on unsigned big integers -----------------------------------------------------

// 5^342 * 2^(53 + 726) needs some 1600 bits at the extremes the callers allow; 64 limbs is ample.
constexpr int kLimbs = 64;

struct BigInteger {
  std::uint32_t limb[kLimbs];  // least significant first
  int size = 0;                // limbs in use; limb[size - 1] != 0 unless size == 0
};

void setSmall(BigInteger& a, std::uint64_t value) {
  a.size = 0;
  while (value != 0) {
    a.limb[a.size++] = static_cast<std::uint32_t>(value);
    value >>= 32;
  }
}

void multiplySmall(BigInteger& a, std::uint32_t factor) {
  std::uint64_t carry = 0;
  for (int i = 0; i < a.size; ++i) {
    const std::uint64_t product = static_cast<std::uint64_t>(a.limb[i]) * factor + carry;
    a.limb[i] = static_cast<std::uint32_t>(product);
    carry = product >> 32;
  }
  if (carry != 0) a.limb[a.size++] = static_cast<std::uint32_t>(carry);
}

// a * 5^exponent
void multiplyPowerOfFive(BigInteger& a, int exponent) {
  constexpr std::uint32_t kFive13 = 1220703125;  // 5^13, the largest power of 5 in 32 bits
  for (; exponent >= 13; exponent -= 13) multiplySmall(a, kFive13);
  std::uint32_t rest = 1;
  for (; exponent > 0; --exponent) rest *= 5;
  if (rest != 1) multiplySmall(a, rest);
}

void shiftLeft(BigInteger& a, int bits) {
  if (a.size == 0 || bits == 0) return;
  const int limbShift = bits / 32;
  const int bitShift = bits % 32;
  if (bitShift == 0) {
    for (int i = a.size - 1; i >= 0; --i) a.limb[i + limbShift] = a.limb[i];
  } else {
    a.limb[a.size + limbShift] = 0;
    for (int i = a.size - 1; i >= 0; --i) {
      a.limb[i + limbShift + 1] |= a.limb[i] >> (32 - bitShift);
      a.limb[i + limbShift] = a.limb[i] << bitShift;
    }
    ++a.size;
  }
  for (int i = 0; i < limbShift; ++i) a.limb[i] = 0;
  a.size += limbShift;
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

void shiftRightOne(BigInteger& a) {
  for (int i = 0; i < a.size; ++i) {
    a.limb[i] = (a.limb[i] >> 1) | (i + 1 < a.size ? a.limb[i + 1] << 31 : 0);
  }
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

int bitLength(const BigInteger& a) {
  if (a.size == 0) return 0;
  return (a.size - 1) * 32 + (32 - std::countl_zero(a.limb[a.size - 1]));
}

int compare(const BigInteger& a, const BigInteger& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// a -= b; requires a >= b
void subtract(BigInteger& a, const BigInteger& b) {
  std::int64_t borrow = 0;
  for (int i = 0; i < a.size; ++i) {
    std::int64_t difference = static_cast<std::int64_t>(a.limb[i]) - borrow - (i < b.size ? b.limb[i] : 0);
    borrow = difference < 0 ? 1 : 0;
    if (difference < 0) difference += std::int64_t{1} << 32;
    a.limb[i] = static_cast<std::uint32_t>(difference);
  }
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

// floor(log2(p / r)) for p, r > 0
int floorLog2OfQuotient(const BigInteger& p, const BigInteger& r) {
  const int estimate = bitLength(p) - bitLength(r);
  BigInteger a = p;
  BigInteger b = r;
  if (estimate >= 0) {
    shiftLeft(b, estimate);
  } else {
    shiftLeft(a, -estimate);
  }
  return compare(a, b) < 0 ? estimate - 1 : estimate;
}

// The double nearest to m * 10^e (ties to even) as the significand s <= 2^53 and the binary
// exponent q of its last place: value = s * 2^q. Requires m > 0 and -342 <= e <= 308.
void roundExactly(std::uint64_t m, int e, std::uint64_t& s, int& q) {
  BigInteger p;
  BigInteger r;
  setSmall(p, m);
  setSmall(r, 1);
  if (e >= 0) {
    multiplyPowerOfFive(p, e);
  } else {
    multiplyPowerOfFive(r, -e);
  }
  // value = p / r * 2^e
  const int log2Value = floorLog2OfQuotient(p, r) + e;
  q = std::max(log2Value - 52, -1074);  // 53 bits, fewer below the normal range
  const int shift = e - q;              // p / r * 2^shift = value / 2^q, below 2^53
  if (shift >= 0) {
    shiftLeft(p, shift);
  } else {
    shiftLeft(r, -shift);
  }
  // Schoolbook binary division: the quotient has at most 53 bits.
  constexpr int kQuotientBits = 53;
  shiftLeft(r, kQuotientBits - 1);
  std::uint64_t quotient = 0;
  for (int bit = kQuotientBits - 1; bit >= 0; --bit) {
    if (compare(p, r) >= 0) {
      subtract(p, r);
      quotient |= std::uint64_t{1} << bit;
    }
    if (bit > 0) shiftRightOne(r);
  }
  // p is now the remainder and r the divisor: round half to even.
  shiftLeft(p, 1);
  const int half = compare(p, r);
  if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
  s = quotient;
}

// --- Decimal digits to a double --------------------------------------------------------------------

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kExactDoublePower = 22;

constexpr long double kExactLongPowersOfTen[] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
constexpr int kExactLongPower = 27;  // 5^27 < 2^64

constexpr std::uint64_t kTwoTo53 = std::uint64_t{1} << 53;

// 10^(28k) for k = -13..11, each the long double nearest to it (within one unit of the last place
// even if the compiler's reading of the literal were not exact).
constexpr long double kLongPowerSteps[] = {1e-364L, 1e-336L, 1e-308L, 1e-280L, 1e-252L, 1e-224L, 1e-196L, 1e-168L, 1e-140L, 1e-112L, 1e-84L, 1e-56L, 1e-28L, 1e0L, 1e28L, 1e56L, 1e84L, 1e112L, 1e140L, 1e168L, 1e196L, 1e224L, 1e252L, 1e280L, 1e308L};
constexpr int kStep = 28;
constexpr int kLowestStep = -13;

// The 80-bit layout: 64 significand bits with the leading one, then sign and biased exponent.
struct ExtendedBits {
  std::uint64_t significand;
  int exponent;  // unbiased: value = significand * 2^(exponent - 63)
};

ExtendedBits bitsOf(long double value) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &value, sizeof bytes);
  ExtendedBits bits;
  std::memcpy(&bits.significand, bytes, sizeof bits.significand);
  const int biased = (bytes[8] | (bytes[9] << 8)) & 0x7FFF;
  bits.exponent = biased - 16383;
  return bits;
}

// The 11 bits a double drops from a 64-bit significand, and their pattern at a midpoint.
constexpr std::uint64_t kDroppedBits = (std::uint64_t{1} << 11) - 1;
constexpr std::int64_t kMidpoint = std::int64_t{1} << 10;

// m * 10^e rounded to the nearest double; raises error 6 beyond the largest double.
// Requires m > 0 and |e| <= kExponentLimit + 300.
double scaleDecimal(std::uint64_t m, int e) {
  if (m < kTwoTo53) {
    if (e >= 0 && e <= kExactDoublePower) return static_cast<double>(m) * kExactPowersOfTen[e];
    if (e < 0 && e >= -kExactDoublePower) return static_cast<double>(m) / kExactPowersOfTen[-e];
    if (e > kExactDoublePower && e <= kExactDoublePower + 15) {
      // 3E25 = (3 * 10^3) * 10^22 when 3 * 10^3 is still exact
      const auto factor = static_cast<std::uint64_t>(kExactPowersOfTen[e - kExactDoublePower]);
      if (m < kTwoTo53 / factor) {
        return static_cast<double>(m * factor) * kExactPowersOfTen[kExactDoublePower];
      }
    }
  }
  if (e >= -kExactLongPower && e <= kExactLongPower) {
    // One rounding to 64 bits: only a value that lands exactly on a midpoint is in doubt.
    const long double value = e >= 0 ? static_cast<long double>(m) * kExactLongPowersOfTen[e]
                                     : static_cast<long double>(m) / kExactLongPowersOfTen[-e];
    if (static_cast<std::int64_t>(bitsOf(value).significand & kDroppedBits) != kMidpoint) {
      return static_cast<double>(value);
    }
  } else if (e >= kLowestStep * kStep && e < (kLowestStep + static_cast<int>(std::size(kLongPowerSteps))) * kStep) {
    // Three roundings to 64 bits (the step, the product of the powers, the product with m) leave
    // the value within 4 units of its 64-bit last place; more than 8 units away from a midpoint
    // the nearest double is certain. The edges of the double range go the exact way.
    const int step = (e >= 0 ? e / kStep : -((-e + kStep - 1) / kStep));
    const int rest = e - step * kStep;  // 0..27
    const long double power = kLongPowerSteps[step - kLowestStep] * kExactLongPowersOfTen[rest];
    const long double value = static_cast<long double>(m) * power;
    const ExtendedBits bits = bitsOf(value);
    constexpr std::int64_t kDoubt = 8;
    const std::int64_t fromMidpoint = static_cast<std::int64_t>(bits.significand & kDroppedBits) - kMidpoint;
    if (bits.exponent > -1022 && bits.exponent < 1023 && (fromMidpoint > kDoubt || fromMidpoint < -kDoubt)) {
      return static_cast<double>(value);
    }
  }
  // Outside these bounds the value is surely beyond the largest double, or below half the
  // smallest subnormal (m < 10^18, so m * 10^e < 10^(e + 18)).
  if (e > 308) raiseRunError(kOverflow);
  if (e < -342) return 0.0;
  std::uint64_t s;
  int q;
  roundExactly(m, e, s, q);
  if (s == 0) return 0.0;
  if (q + static_cast<int>(std::bit_width(s)) > 1024) raiseRunError(kOverflow);
  return std::ldexp(static_cast<double>(s), q);  // exact: s * 2^q is a double
}

// --- The entry grammar -----------------------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What the number part of an entry gave.
struct ScannedNumber {
  bool radix = false;
  std::int32_t radixValue = 0;   // the 32-bit value of the radix form
  bool real = false;             // a point or an exponent letter was written
  bool negative = false;
  std::uint64_t digits = 0;      // up to 18 significant digits
  int exponent = 0;              // value = digits * 10^exponent
};

struct Scanner {
  std::string_view text;
  std::size_t at = 0;

  bool atEnd() const { return at >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[at]; }
  void skipBlanks() {
    while (!atEnd() && text[at] == ' ') ++at;
  }
};

// Radix form after the "&". More than 32 bits of digits do not fit: error 6.
void scanRadix(Scanner& in, ScannedNumber& number) {
  number.radix = true;
  int base = 8;
  if (in.peek() == 'H' || in.peek() == 'h') {
    base = 16;
    ++in.at;
  } else if (in.peek() == 'O' || in.peek() == 'o') {
    ++in.at;
  }
  bool negative = false;
  if (in.peek() == '+' || in.peek() == '-') {
    negative = in.peek() == '-';
    ++in.at;
  }
  std::uint64_t magnitude = 0;
  bool tooWide = false;
  for (; !in.atEnd(); ++in.at) {
    const int digit = hexValue(in.peek());
    if (digit < 0 || digit >= base) break;
    magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (magnitude > 0xFFFFFFFFu) {
      tooWide = true;
      magnitude &= 0xFFFFFFFFu;  // keeps reading the digits; the value is refused below
    }
  }
  if (tooWide) raiseRunError(kOverflow);
  // Two's complement in 32 bits: &HFFFFFFFF is -1, &H-1 the same pattern.
  const auto pattern = static_cast<std::uint32_t>(negative ? 0u - magnitude : magnitude);
  number.radixValue = static_cast<std::int32_t>(pattern);
}

// Decimal form: sign, digits with one point, exponent; blanks between the parts are ignored.
void scanDecimal(Scanner& in, ScannedNumber& number) {
  if (in.peek() == '+' || in.peek() == '-') {
    number.negative = in.peek() == '-';
    ++in.at;
  }
  bool point = false;
  int kept = 0;
  for (;;) {
    in.skipBlanks();
    const char c = in.peek();
    if (isDigit(c)) {
      const auto digit = static_cast<unsigned>(c - '0');
      if (kept < kSignificantDigits && (kept > 0 || digit != 0)) {
        number.digits = number.digits * 10 + digit;
        ++kept;
        if (point) --number.exponent;
      } else if (kept == kSignificantDigits) {
        if (!point) ++number.exponent;  // dropped, but it moves the point
      } else if (point) {
        --number.exponent;  // a leading zero after the point
      }
    } else if (c == '.' && !point) {
      point = true;
      number.real = true;
    } else {
      break;
    }
    ++in.at;
  }
  const char letter = in.peek();
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    number.real = true;
    ++in.at;
    in.skipBlanks();
    bool negativeExponent = false;
    if (in.peek() == '+' || in.peek() == '-') {
      negativeExponent = in.peek() == '-';
      ++in.at;
    }
    int exponent = 0;
    for (;;) {
      in.skipBlanks();
      if (!isDigit(in.peek())) break;
      exponent = std::min(exponent * 10 + (in.peek() - '0'), kExponentLimit);
      ++in.at;
    }
    number.exponent += negativeExponent ? -exponent : exponent;
  }
  if (number.digits == 0) number.exponent = 0;
}

// The whole number written without point or exponent, or nullopt when it has more than 18 digits
// (then it lies beyond every range asked for here).
std::optional<std::int64_t> wholeValue(const ScannedNumber& number) {
  if (number.real || number.exponent != 0) return std::nullopt;
  const auto magnitude = static_cast<std::int64_t>(number.digits);
  return number.negative ? -magnitude : magnitude;
}

bool within(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high) {
  return value && *value >= low && *value <= high;
}

double decimalValue(const ScannedNumber& number) {
  if (number.digits == 0) return 0.0;  // zero has no sign
  const double magnitude = scaleDecimal(number.digits, number.exponent);
  if (magnitude == 0.0) return 0.0;
  return number.negative ? -magnitude : magnitude;
}

}  // namespace

std::optional<double> parseNumber(std::string_view text, NumberTarget target) {
  Scanner in{text};
  ScannedNumber number;
  in.skipBlanks();
  double value;
  if (in.peek() == '&') {
    ++in.at;
    scanRadix(in, number);
    value = number.radixValue;
  } else {
    scanDecimal(in, number);
    value = decimalValue(number);
    in.skipBlanks();
  }

  const char mark = in.peek();
  if (mark == '%') {
    const bool fits = number.radix ? number.radixValue >= -32768 && number.radixValue <= 32767
                                   : within(wholeValue(number), -32768, 32767);
    if (!fits) raiseRunError(kTypeMismatch);
    ++in.at;
  } else if (mark == '&') {
    if (!number.radix && !within(wholeValue(number), INT32_MIN, INT32_MAX)) raiseRunError(kTypeMismatch);
    ++in.at;
  } else if (mark == '!' || mark == '#') {
    ++in.at;
  }

  in.skipBlanks();
  if (!in.atEnd()) return std::nullopt;

  if (number.radix && mark != '&' && (static_cast<std::uint32_t>(number.radixValue) >> 16) == 0) {
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(number.radixValue));
  }

  if (target == NumberTarget::Integer16) {
    const bool whole = number.radix || wholeValue(number).has_value();
    if (!(whole && value >= -32768 && value <= 32767)) {
      if (!(value > -32769.0 && value < 32768.0)) raiseRunError(kOverflow);
      value = std::nearbyint(value);  // the rounding mode is to nearest, halves to even
      if (value < -32768 || value > 32767) raiseRunError(kOverflow);
      if (value == 0.0) value = 0.0;  // -0.4 gives 0, not -0
    }
  }
  return value;
}

// --- The prompted input ----------------------------------------------------------------------------

namespace {

// One character at a time: a text is never moved to the next row as a whole.
void writeByCharacter(std::string_view text) {
  for (const char c : text) putText(std::string_view(&c, 1));
}

}  // namespace

double inputNumber(std::string_view prompt, NumberTarget target) {
  for (;;) {
    writeByCharacter(prompt);
    const std::string entry = editLine();
    endLine();  // from the row of the edit position

    std::optional<double> value;
    std::optional<RunErrorNumber> failure;
    openConversionWindow();
    try {
      value = parseNumber(entry, target);
    } catch (const RunError& error) {
      failure = error.number;  // raiseRunError has closed the window
    }
    closeConversionWindow();
    if (value) return *value;

    endLine();
    if (failure) {
      writeByCharacter(runErrorText(*failure));
      endLine();
    }
    writeByCharacter("Korrigieren Sie die Eingabe");
    endLine();
  }
}
