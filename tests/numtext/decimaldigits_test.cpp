// Decimal digits of doubles and 16-bit integers, rounding of digit strings, and the power table
// proved against exact integer arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "numtext.h"
#include "numtext_internal.h"

namespace {

// A case holds when value equals digits, read as a whole number, times ten to the exponent: 2.5 is
// "25" with -1, and 0.0123 is "123" with -4.
struct DigitsCase {
  const char* name;
  double value;
  char sign;
  const char* digits;
  int exponent;
};

// Every check is an EXPECT, so one wrong field does not hide the others. Failures are reported at
// these lines, which is why the looping tests add a SCOPED_TRACE to tell which case ran.
void expectDigits(const DecimalDigits& d, char sign, std::string_view digits, int exponent) {
  EXPECT_EQ(d.sign, sign);
  EXPECT_EQ(digitText(d), digits);
  EXPECT_EQ(d.exponent, exponent);
}

// Doubles keep at most 16 digits and lose trailing zeros to the exponent: 100.0 is "1" with 2, and
// 123456789012345678.0 is rounded to 1234567890123457 with 2. Both zeros give a blank sign and "0"
// with exponent 0.
const DigitsCase kDoubleCases[] = {
    {"zero", 0.0, ' ', "0", 0},
    {"negative zero", -0.0, ' ', "0", 0},
    {"one", 1.0, ' ', "1", 0},
    {"ten", 10.0, ' ', "1", 1},
    {"hundred", 100.0, ' ', "1", 2},
    {"minus two", -2.0, '-', "2", 0},
    {"two and a half", 2.5, ' ', "25", -1},
    {"0.0123", 0.0123, ' ', "123", -4},
    {"0.1 slightly above", 0.1, ' ', "1", -1},
    {"0.1 + 0.2", 0.1 + 0.2, ' ', "3", -1},
    {"next above one", 1.0000000000000002, ' ', "1", 0},
    {"one third", 1.0 / 3.0, ' ', "3333333333333333", -16},
    {"two thirds, 17th digit 2", 2.0 / 3.0, ' ', "6666666666666666", -16},
    {"one seventh", 1.0 / 7.0, ' ', "1428571428571428", -16},
    {"root of 7 halved", 1.3228756555322954, ' ', "1322875655532295", -15},
    {"123456789012345678", 123456789012345678.0, ' ', "1234567890123457", 2},
    {"nearest to 1E23", 1e23, ' ', "9999999999999999", 7},
    {"1E15", 1e15, ' ', "1", 15},
    {"1E16", 1e16, ' ', "1", 16},
    {"1E-16", 1e-16, ' ', "1", -16},
    {"1E-17", 1e-17, ' ', "1", -17},
    {"1E100", 1e100, ' ', "1", 100},
    {"1E-100", 1e-100, ' ', "1", -100},
    {"1E308", 1e308, ' ', "1", 308},
    {"largest double", std::numeric_limits<double>::max(), ' ', "1797693134862316", 293},
    {"smallest normal", std::numeric_limits<double>::min(), ' ', "2225073858507201", -323},
    {"largest subnormal", 2.2250738585072009e-308, ' ', "2225073858507201", -323},
    {"smallest subnormal", std::numeric_limits<double>::denorm_min(), ' ', "4940656458412465", -339},
    {"negative smallest subnormal", -std::numeric_limits<double>::denorm_min(), '-',
     "4940656458412465", -339},
    {"exact half 2^-24 rounds down", 0x1p-24, ' ', "5960464477539062", -23},
    {"exact half 60556101957372.375 rounds up", 60556101957372.375, ' ', "6055610195737238", -2},
    {"999999999.9999996", 999999999.9999996, ' ', "9999999999999996", -7},
    {"0.1234565 below the half", 0.1234565, ' ', "1234565", -7},
    {"5E-7 below the half", 5e-7, ' ', "5", -7},
    {"2^63", 0x1p63, ' ', "9223372036854776", 3},
    {"just below one", 0.99999999999999989, ' ', "9999999999999999", -16},
};

class DoubleDigits : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(DoubleDigits, GivesSignDigitsAndExponent) {
  const DigitsCase& c = GetParam();
  expectDigits(toDecimalDigits(c.value), c.sign, c.digits, c.exponent);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and names must be
// unique within the suite. New table names must therefore still differ once punctuation is
// replaced: "1E16" stays as it is while "1E-16" becomes "1E_16".
std::string caseName(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    // The cast matters because isalnum is undefined for a negative char.
    s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(Table, DoubleDigits, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& testInfo) { return caseName(testInfo.param.name); });

// The position is the digit count plus the exponent, so a nonzero value lies from 10^(position-1)
// up to 10^position. For 2.5 that is 2 - 1 = 1. The double nearest to 1E23 has the digits
// 9999999999999999 and exponent 7, hence 23 and not 24.
TEST(DoubleDigits, PointPositionBracketsTheMagnitude) {
  EXPECT_EQ(pointPosition(toDecimalDigits(2.5)), 1);
  EXPECT_EQ(pointPosition(toDecimalDigits(0.0123)), -1);
  EXPECT_EQ(pointPosition(toDecimalDigits(0.99999999999999989)), 0);
  EXPECT_EQ(pointPosition(toDecimalDigits(1e23)), 23);
  EXPECT_EQ(pointPosition(toDecimalDigits(1e15)), 16);
  EXPECT_EQ(pointPosition(toDecimalDigits(0.0)), 1);
}

struct IntegerCase {
  std::int16_t value;
  char sign;
  const char* digits;
};

// Unlike doubles, integers are not stripped: 100 stays "100" with exponent 0. The magnitude of
// -32768 is one more than the largest int16_t, so that case covers the end of the range.
TEST(IntegerDigits, KeepTrailingZerosAndExponentZero) {
  const IntegerCase cases[] = {
      {0, ' ', "0"},       {1, ' ', "1"},       {-1, '-', "1"},         {10, ' ', "10"},
      {100, ' ', "100"},   {32767, ' ', "32767"}, {-32768, '-', "32768"}, {-1000, '-', "1000"},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.value);
    expectDigits(toDecimalDigits(c.value), c.sign, c.digits, 0);
  }
}

// The digits are copied without a bounds check, so they must fit the array of DecimalDigits; the
// longest string used here has 16.
DecimalDigits makeDigits(char sign, std::string_view digits, int exponent) {
  DecimalDigits d;
  d.sign = sign;
  d.count = static_cast<std::uint8_t>(digits.size());
  for (std::size_t i = 0; i < digits.size(); ++i) d.digits[i] = digits[i];
  d.exponent = static_cast<std::int16_t>(exponent);
  return d;
}

// Here keep is the number of leading digits that stay. Each dropped digit raises the exponent by
// one, and so does each trailing zero removed afterwards: "1295" with -3, keep 3, becomes 130 with
// -2 and then "13" with -1.
struct RoundCase {
  const char* digits;
  int exponent;
  int keep;
  const char* roundedDigits;
  int roundedExponent;
};

TEST(RoundDigits, HalfUpOnTheStringWithCarryThroughNines) {
  const RoundCase cases[] = {
      {"125", 0, 2, "13", 1},              // half up
      {"149", 0, 1, "1", 2},               // only the first dropped digit counts
      {"9996", 0, 3, "1", 4},              // carry through every 9: 10000
      {"6", -7, 0, "1", -6},               // keep 0, rounds up to one unit
      {"4", -7, 0, "0", 0},                // keep 0, rounds to zero
      {"10", 0, 2, "1", 1},                // integer digits lose their trailing zero
      {"1295", -3, 3, "13", -1},           // carry leaves a trailing zero, dropped
      {"1234", 0, 4, "1234", 0},           // keep = count: unchanged
      {"1234", 0, 9, "1234", 0},           // keep beyond the digits: unchanged
      {"0", 0, 0, "0", 0},                 // zero stays zero
      {"0", 0, 3, "0", 0},
      {"9999999999999996", -7, 15, "1", 9},
      {"5", 0, 0, "1", 1},
      {"19", 2, 1, "2", 3},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(std::string(c.digits) + " keep " + std::to_string(c.keep));
    // Rounding works on the magnitude, so both signs expect the same digits. The sign survives
    // even when the result is zero: '-' with "4" and keep 0 gives '-' with "0".
    for (const char sign : {' ', '-'}) {
      expectDigits(roundDigits(makeDigits(sign, c.digits, c.exponent), c.keep), sign,
                   c.roundedDigits, c.roundedExponent);
    }
  }
}

// --- The power table, proved exactly ---------------------------------------------------------

// A non-negative integer of any size, base 2^32, least significant limb first.
using Big = std::vector<std::uint32_t>;

// Zero is the empty vector, and no number has a zero top limb. The comparison by size in compare
// depends on this form, so every operation that can leave zero limbs on top ends with a trim.
void trim(Big& a) {
  while (!a.empty() && a.back() == 0) a.pop_back();
}

Big bigFrom(std::uint64_t v) {
  Big a{static_cast<std::uint32_t>(v), static_cast<std::uint32_t>(v >> 32)};
  trim(a);
  return a;
}

Big multiply(const Big& a, const Big& b) {
  Big r(a.size() + b.size(), 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      // This cannot overflow: (2^32-1)^2 plus two further values of 2^32-1 is exactly 2^64-1.
      const std::uint64_t t = std::uint64_t{a[i]} * b[j] + r[i + j] + carry;
      r[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    // No earlier row has reached this limb, so the carry is assigned and not added.
    r[i + b.size()] = static_cast<std::uint32_t>(carry);
  }
  trim(r);
  return r;
}

Big shiftLeft(const Big& a, int bits) {
  Big r(static_cast<std::size_t>(bits / 32), 0);
  const int part = bits % 32;
  std::uint32_t carry = 0;
  for (const std::uint32_t limb : a) {
    // Whole limbs were already shifted in as zeros; only 0 to 31 bits remain. Zero needs its own
    // case because the carry would otherwise shift a 32-bit limb by 32, which is undefined.
    r.push_back(part == 0 ? limb : (limb << part) | carry);
    carry = part == 0 ? 0 : limb >> (32 - part);
  }
  r.push_back(carry);
  trim(r);
  return r;
}

int compare(const Big& a, const Big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

Big subtract(const Big& a, const Big& b) {  // requires a >= b
  Big r = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < r.size(); ++i) {
    // A negative difference borrows 2^32 from the next limb: 0 - 1 stores 0xFFFFFFFF and carries a
    // borrow of 1. A borrow out of the top limb would be lost, hence the requirement on the order
    // of the operands.
    std::int64_t t = std::int64_t{r[i]} - (i < b.size() ? b[i] : 0) - borrow;
    borrow = t < 0 ? 1 : 0;
    r[i] = static_cast<std::uint32_t>(t + (borrow << 32));
  }
  trim(r);
  return r;
}

Big powerOfTen(int n) {
  Big r = bigFrom(1);
  for (int i = 0; i < n; ++i) r = multiply(r, bigFrom(10));
  return r;
}

// The 80-bit value as significand * 2^exponent.
void split(long double v, std::uint64_t& significand, int& exponent) {
  // This relies on the little-endian x87 layout: eight bytes of significand with an explicit
  // leading bit, then two bytes of sign and exponent. Any bytes after these ten are padding and
  // are not read.
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &v, sizeof bytes);
  std::uint16_t top = 0;
  std::memcpy(&significand, bytes, 8);
  std::memcpy(&top, bytes + 8, 2);
  // The mask drops the sign, 16383 is the exponent bias, and 63 turns the significand into a whole
  // number. For 1.0L the significand is 2^63 and the exponent 0 - 63 = -63.
  exponent = (top & 0x7FFF) - 16383 - 63;
}

// Whether M * 2^e is the value p / q rounded to nearest, ties to even, with 64 significant bits:
// |p/q - M 2^e| < 2^(e-1), or equal with M even. Both sides are scaled to whole numbers.
::testing::AssertionResult isNearest(long double value, const Big& p, const Big& q) {
  std::uint64_t m = 0;
  int e = 0;
  split(value, m, e);
  if ((m >> 63) != 1) return ::testing::AssertionFailure() << "not a normal 80-bit value";
  // 2 p 2^-e  against  2 M q, with the half unit q.
  const int up = e < 0 ? -e : 0;
  // At most one of up and down is nonzero, so a negative e scales p and a positive e scales the
  // other side, and no fraction arises. For the value 10, M is 10 * 2^60 and e is -60: x is 20 *
  // 2^60, y is the same, and the difference is 0.
  const int down = e > 0 ? e : 0;
  const Big x = shiftLeft(p, up + 1);
  const Big y = shiftLeft(multiply(bigFrom(m), q), down + 1);
  const Big half = shiftLeft(q, down);
  const Big difference = compare(x, y) >= 0 ? subtract(x, y) : subtract(y, x);
  const int c = compare(difference, half);
  if (c < 0 || (c == 0 && (m & 1) == 0)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "significand " << std::hex << m << " exponent "
                                       << std::dec << e << " is not the nearest";
}

TEST(PowerTable, EachEntryIsTheNearest80BitValueOfTheExactPower) {
  for (std::size_t i = 0; i < kPowerExponents.size(); ++i) {
    const int n = kPowerExponents[i];
    SCOPED_TRACE(n);
    EXPECT_TRUE(isNearest(kPowersOfTen[i], powerOfTen(n), bigFrom(1)));
    EXPECT_TRUE(isNearest(kNegativePowersOfTen[i], bigFrom(1), powerOfTen(n)));
  }
}

TEST(PowerTable, CheckerRefusesANeighbour) {
  // The proof above must be able to fail: one unit off in the last place is not the nearest.
  const long double tenth = kNegativePowersOfTen[0];
  EXPECT_FALSE(isNearest(std::nextafter(tenth, 1.0L), bigFrom(1), powerOfTen(1)));
  EXPECT_FALSE(isNearest(std::nextafter(tenth, 0.0L), bigFrom(1), powerOfTen(1)));
  // Index 18 is group 2, digit 5, so the power is 5 * 64 = 320, which is beyond the range of a
  // double but not of the 80-bit format.
  const long double big = kPowersOfTen[18];
  EXPECT_FALSE(isNearest(std::nextafter(big, 0.0L), powerOfTen(320), bigFrom(1)));
}

// With one entry for each nonzero octal digit, an exponent is a sum of table exponents: 308 is
// octal 464, so 10^308 is 10^256 * 10^48 * 10^4.
TEST(PowerTable, CoversEveryOctalDigitOfEachGroup) {
  for (std::size_t group = 0; group < 3; ++group) {
    for (std::size_t digit = 1; digit <= 7; ++digit) {
      const std::size_t index = group * 7 + digit - 1;
      // The table may end inside a group; digits past its end are not checked.
      if (index >= kPowerExponents.size()) break;
      EXPECT_EQ(kPowerExponents[index], static_cast<int>(digit) << (3 * group));
    }
  }
}

}  // namespace
