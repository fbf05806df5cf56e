// Typed numbers: the entry grammar, the two targets, rounding, the failures, and the rows that a
// rejected entry leaves on the screen.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "key_input.h"
#include "line_input.h"
#include "screen_model.h"
#include "virtual_screen.h"

namespace {

// The ways a conversion can end, folded into one type so that a table row can name any of them: a
// value, text that parseNumber answers with an empty optional, or one of the two run-time errors
// it throws.
enum class Result { Value, BadText, Overflow, TypeMismatch };

// `value` has a meaning beside Result::Value; with the other results it keeps its default 0.0, and
// the tests do not compare it there.
struct Outcome {
  Result result;
  double value = 0.0;
};

// Runs parseNumber and turns its three ways of answering (a number, no number, a thrown RunError)
// into one Outcome, so that a failing entry can be compared like any other instead of ending the
// test with an exception.
Outcome convert(std::string_view text, NumberTarget target) {
  try {
    const std::optional<double> value = parseNumber(text, target);
    if (!value) return {Result::BadText};
    return {Result::Value, *value};
  } catch (const RunError& error) {
    if (error.number == kOverflow) return {Result::Overflow};
    if (error.number == kTypeMismatch) return {Result::TypeMismatch};
    // An error number outside the two expected ones fails the running test here, without stopping
    // it. The BadText returned afterwards merely gives the caller something to compare; even a row
    // that expects BadText stays failed.
    ADD_FAILURE() << "unexpected error " << error.number << " for \"" << text << "\"";
    return {Result::BadText};
  }
}

// The 64 bits of a double, copied with memcpy because reading them through a cast pointer would
// break the aliasing rules. Comparing these instead of the doubles separates +0 from -0, which ==
// takes as equal: the table's "-0" therefore has to give +0 to match its 0.
std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

constexpr auto kInt = NumberTarget::Integer16;
constexpr auto kDouble = NumberTarget::Double;
constexpr auto kValue = Result::Value;
constexpr auto kBad = Result::BadText;
constexpr auto kOver = Result::Overflow;
constexpr auto kMark = Result::TypeMismatch;

// One row of the table below. `value` is compared when `result` is kValue; in rows that expect a
// failure its 0 is a filler.
struct ParseCase {
  std::string text;
  NumberTarget target;
  Result result;
  double value;
};

// The value is compared bit for bit, so +0 and -0 differ.
const std::vector<ParseCase> kParseCases = {
    // empty, blanks, signs, points: zero without a message
    {"", kInt, kValue, 0},
    {"", kDouble, kValue, 0},
    {"     ", kDouble, kValue, 0},
    {"-", kDouble, kValue, 0},
    {"+", kInt, kValue, 0},
    {".", kDouble, kValue, 0},
    {"-0", kDouble, kValue, 0},
    {"-0.0E5", kDouble, kValue, 0},
    {"E5", kDouble, kValue, 0},
    {".E5", kDouble, kValue, 0},
    // blanks around and inside the decimal form
    {"  7  ", kInt, kValue, 7},
    {"+7", kInt, kValue, 7},
    {"1 2", kInt, kValue, 12},
    {"- 5", kInt, kValue, -5},
    {"1 . 5 e 1", kDouble, kValue, 15},
    {"1E 1 2", kDouble, kValue, 1e12},
    {"1 E - 5", kDouble, kValue, 1e-5},
    {"7abc", kInt, kBad, 0},
    {"abc", kDouble, kBad, 0},
    {"1,5", kDouble, kBad, 0},
    {"1+2", kDouble, kBad, 0},
    {"1-", kDouble, kBad, 0},
    {"1-5", kDouble, kBad, 0},
    {"1 2 x", kDouble, kBad, 0},
    {"1.2.3", kDouble, kBad, 0},
    {"1E5E5", kDouble, kBad, 0},
    {"--1", kDouble, kBad, 0},
    {"\t1", kDouble, kBad, 0},
    // the integer target: range and rounding halves to even
    {"32767", kInt, kValue, 32767},
    {"-32768", kInt, kValue, -32768},
    {"32768", kInt, kOver, 0},
    {"-32769", kInt, kOver, 0},
    {"99999", kInt, kOver, 0},
    {"2.5", kInt, kValue, 2},
    {"3.5", kInt, kValue, 4},
    {"-2.5", kInt, kValue, -2},
    {"-3.5", kInt, kValue, -4},
    {"10.4", kInt, kValue, 10},
    {"10.6", kInt, kValue, 11},
    {"-0.4", kInt, kValue, 0},
    {"1E1", kInt, kValue, 10},
    {"32767.4", kInt, kValue, 32767},
    {"32767.5", kInt, kOver, 0},
    {"-32768.5", kInt, kValue, -32768},
    {"-32768.6", kInt, kOver, 0},
    {"1E400", kInt, kOver, 0},
    {"1E-400", kInt, kValue, 0},
    {"123456789012345678901234567890", kInt, kOver, 0},
    // the double target
    {"1.5", kDouble, kValue, 1.5},
    {".5", kDouble, kValue, 0.5},
    {"-.5", kDouble, kValue, -0.5},
    {"1D3", kDouble, kValue, 1000},
    {"1e3", kDouble, kValue, 1000},
    {"1d-3", kDouble, kValue, 0.001},
    {"1E", kDouble, kValue, 1},
    {"1E+", kDouble, kValue, 1},
    {"1e", kDouble, kValue, 1},
    {"2.5E-1", kDouble, kValue, 0.25},
    {"0.1", kDouble, kValue, 0.1},
    {"1E-9", kDouble, kValue, 1e-9},
    {"3E25", kDouble, kValue, 3e25},
    {"1E23", kDouble, kValue, 1e23},
    {"123456789012345678", kDouble, kValue, 123456789012345678.0},
    // more than 18 significant digits: dropped without rounding, still counting for the point
    {"1234567890123456789", kDouble, kValue, 1234567890123456780.0},
    {"0.0000123456789012345678999", kDouble, kValue, 0.0000123456789012345678},
    // 64-bit scaling lands exactly on a midpoint between doubles; the value itself lies beside it
    {"898368744638175482E7", kDouble, kValue, 8.9836874463817543e24},
    {"366293840086974097E4", kDouble, kValue, 3.6629384008697412e21},
    {"9007199254740993", kDouble, kValue, 9007199254740992.0},  // the midpoint: to even
    {"9007199254740995", kDouble, kValue, 9007199254740996.0},
    // the ends of the double range
    {"1E400", kDouble, kOver, 0},
    {"-1E400", kDouble, kOver, 0},
    {"1.7976931348623157E308", kDouble, kValue, DBL_MAX},
    {"1.7976931348623158E308", kDouble, kValue, DBL_MAX},  // below the midpoint to 2^1024
    {"1.7976931348623159E308", kDouble, kOver, 0},
    {"17976931348623157" + std::string(292, '0'), kDouble, kValue, DBL_MAX},
    {"17976931348623159" + std::string(292, '0'), kDouble, kOver, 0},
    {"1E-400", kDouble, kValue, 0},
    {"-1E-400", kDouble, kValue, 0},
    {"2.2250738585072014E-308", kDouble, kValue, DBL_MIN},
    {"4.9406564584124654E-324", kDouble, kValue, 4.9406564584124654E-324},
    {"2.47032822920623272E-324", kDouble, kValue, 0},  // just below half the smallest subnormal
    {"2.47032822920623273E-324", kDouble, kValue, 4.9406564584124654E-324},
    {"2.470328229206232721E-324", kDouble, kValue, 0},  // the 19th digit is dropped, not rounded
    {"1E99999999999", kDouble, kOver, 0},
    {"0E99999999999", kDouble, kValue, 0},
    {"1E-99999999999", kDouble, kValue, 0},
    // radix forms
    {"&HFF", kDouble, kValue, 255},
    {"&hff", kInt, kValue, 255},
    {"&hffff", kDouble, kValue, -1},
    {"&HFFFF", kInt, kValue, -1},
    {"&H8000", kInt, kValue, -32768},
    {"&H7FFF", kInt, kValue, 32767},
    {"&O17", kDouble, kValue, 15},
    {"&o17", kInt, kValue, 15},
    {"&17", kDouble, kValue, 15},
    {"&", kDouble, kValue, 0},
    {"&H", kInt, kValue, 0},
    {"  &H1F  ", kInt, kValue, 31},
    {"&H10000", kDouble, kValue, 65536},
    {"&H10000", kInt, kOver, 0},
    {"&HFFFF&", kDouble, kValue, 65535},
    {"&HFFFF&", kInt, kOver, 0},
    {"&HFFFFFFFF", kDouble, kValue, -1},
    {"&H80000000", kDouble, kValue, -2147483648.0},
    {"&H100000000", kDouble, kOver, 0},
    {"&H-1", kDouble, kValue, -1},
    {"&H+1F", kInt, kValue, 31},
    {"&-17", kInt, kValue, -15},
    {"&8", kDouble, kBad, 0},
    {"&H1G", kDouble, kBad, 0},
    {"&H F", kDouble, kBad, 0},
    {"&HFF %", kDouble, kBad, 0},
    {"-&HFF", kDouble, kBad, 0},
    {"&HFF&H", kDouble, kBad, 0},
    // type marks
    {"5%", kInt, kValue, 5},
    {"5 %", kDouble, kValue, 5},
    {"-32768%", kInt, kValue, -32768},
    {"5.0%", kInt, kMark, 0},
    {"5E0%", kDouble, kMark, 0},
    {"1E%", kDouble, kMark, 0},
    {"40000%", kDouble, kMark, 0},
    {"40000&", kDouble, kValue, 40000},
    {"40000&", kInt, kOver, 0},
    {"2147483647&", kDouble, kValue, 2147483647},
    {"-2147483648&", kDouble, kValue, -2147483648.0},
    {"2147483648&", kDouble, kMark, 0},
    {"1.5&", kDouble, kMark, 0},
    {"&H10000%", kDouble, kMark, 0},
    {"&H7FFF%", kInt, kValue, 32767},
    {"5#", kInt, kValue, 5},
    {"5!", kDouble, kValue, 5},
    {"2.5!", kInt, kValue, 2},
    {"1.5#", kDouble, kValue, 1.5},
    {"5%%", kDouble, kBad, 0},
    {"5% x", kDouble, kBad, 0},
    {"5#1", kDouble, kBad, 0},
    {"5.0%x", kDouble, kMark, 0},  // the mark is judged before what follows it
    {"1E400x", kDouble, kOver, 0},
};

TEST(ParseNumberTest, TableOfEntries) {
  for (const ParseCase& c : kParseCases) {
    const Outcome outcome = convert(c.text, c.target);
    const char* targetName = c.target == kInt ? "integer" : "double";
    // A wrong kind of result ends the walk through the table at this row, whereas a wrong value
    // below is recorded and the remaining rows still run.
    ASSERT_EQ(outcome.result, c.result) << "\"" << c.text << "\" for the " << targetName;
    if (c.result == kValue) {
      EXPECT_EQ(bitsOf(outcome.value), bitsOf(c.value))
          << "\"" << c.text << "\" for the " << targetName << ": " << outcome.value << " instead of " << c.value;
    }
  }
}

// Every decimal of up to 18 digits, over the whole exponent range, gives the correctly rounded
// double; glibc's strtod is correctly rounded and serves as the reference.
TEST(ParseNumberTest, DecimalsAreRoundedOnceToTheNearestDouble) {
  // The fixed seed repeats the same entries on each run with the same standard library, so a
  // failure can be reproduced; the failing text is printed as well.
  std::mt19937_64 random(20261223);
  std::uniform_int_distribution<int> digitCount(1, 18);
  std::uniform_int_distribution<int> digit(0, 9);
  // Wide enough to pass both ends of the double range: 18 digits with E-345 stay below 1E-327 and
  // become 0, while 1E310 is already beyond DBL_MAX. Values near the ends give subnormals and the
  // largest finite doubles.
  std::uniform_int_distribution<int> wideExponent(-345, 310);
  // Half of the entries (odd `i`) stay near everyday magnitudes, which the wide range would reach
  // too seldom.
  std::uniform_int_distribution<int> nearExponent(-30, 30);
  for (int i = 0; i < 200000; ++i) {
    std::string digits;
    const int count = digitCount(random);
    // The first digit may be 0, so leading zeros and an all-zero mantissa occur too; 0E310 must
    // give 0 and not an overflow.
    for (int k = 0; k < count; ++k) digits += static_cast<char>('0' + digit(random));
    const int exponent = (i % 2 == 0) ? wideExponent(random) : nearExponent(random);
    const std::string text = digits + "E" + std::to_string(exponent);
    errno = 0;
    const double expected = std::strtod(text.c_str(), nullptr);
    const Outcome outcome = convert(text, kDouble);
    // strtod answers an overflow with infinity, where parseNumber throws. An underflow is no
    // failure on either side: both must give the same subnormal or zero.
    if (std::isinf(expected)) {
      ASSERT_EQ(outcome.result, kOver) << text;
    } else {
      ASSERT_EQ(outcome.result, kValue) << text;
      ASSERT_EQ(bitsOf(outcome.value), bitsOf(expected)) << text;
    }
  }
}

// The hard cases: 18 digits of the midpoint between two neighbouring doubles, a hair beside it.
TEST(ParseNumberTest, DecimalsBesideAMidpointBetweenDoubles) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 100000; ++i) {
    // A random bit pattern spreads the doubles evenly over the exponents, subnormals included.
    // Clearing the top bit, the sign, leaves out negative values.
    std::uint64_t bits = random() & ~(std::uint64_t{1} << 63);
    // With the sign cleared, the shift leaves the exponent field. 0x7FF holds infinities and NaNs,
    // and 0x7FE ends with DBL_MAX, which has no finite neighbour above, so both are skipped and
    // somewhat fewer than 100000 entries are tested.
    if ((bits >> 52) >= 0x7FE) continue;  // the neighbour above must be finite
    double below;
    std::memcpy(&below, &bits, sizeof below);
    const double above = std::nextafter(below, DBL_MAX);
    // The midpoint needs one bit more than the 53 of a double. A long double with a 64-bit
    // significand, as on x87, has room for it; where long double is no wider than double, the
    // midpoint would round to one of the neighbours and the hard cases would be lost.
    const long double midpoint = (static_cast<long double>(below) + above) / 2;  // exact
    char text[40];
    // One digit before the point plus 17 or 16 after it make 18 or 17 significant digits, within
    // the 18 the parser keeps. Cutting the midpoint to so few digits generally moves it slightly
    // up or down, so the correct neighbour depends on the last digits.
    std::snprintf(text, sizeof text, i % 2 == 0 ? "%.17Le" : "%.16Le", midpoint);
    const Outcome outcome = convert(text, kDouble);
    ASSERT_EQ(outcome.result, kValue) << text;
    ASSERT_EQ(bitsOf(outcome.value), bitsOf(std::strtod(text, nullptr))) << text;
  }
}

// The same with the point somewhere inside and more than 18 digits: the reference is strtod of
// the text cut to 18 significant digits.
TEST(ParseNumberTest, DigitsBeyondTheEighteenthAreDropped) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digitCount(19, 40);
  std::uniform_int_distribution<int> digit(0, 9);
  for (int i = 0; i < 20000; ++i) {
    const int count = digitCount(random);
    // The first digit is 1 to 9 (a drawn 9 gives 1). A leading zero would not count as
    // significant, and the first 18 characters would then no longer be the 18 digits that the
    // parser keeps.
    std::string digits(1, static_cast<char>('1' + digit(random) % 9));
    for (int k = 1; k < count; ++k) digits += static_cast<char>('0' + digit(random));
    // 0 to `count`, so the point can also stand before the first digit or after the last one.
    const int point = static_cast<int>(random() % static_cast<unsigned>(count + 1));
    const std::string text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
                             digits.substr(static_cast<std::size_t>(point));
    // The first 18 digits read as an integer, scaled back to their place. With the point after 5
    // digits the exponent is 5 - 18 = -13; with the point after 20 it is 2, because the two
    // dropped digits before the point still count as places.
    const std::string kept = digits.substr(0, 18) + "E" + std::to_string(point - 18);
    const Outcome outcome = convert(text, kDouble);
    ASSERT_EQ(outcome.result, kValue) << text;
    ASSERT_EQ(bitsOf(outcome.value), bitsOf(std::strtod(kept.c_str(), nullptr))) << text;
  }
}

// What the root finder gets beside the double: the entry's value exactly.
TEST(ParseNumberTest, EntriesKeepTheirExactValue) {
  // The expected exact value is digits * 10^exponent, with the sign in `digits`. For "1.5D3" the
  // one decimal place and the D3 combine to 15 * 10^2; 18 digits fit into the 64-bit integer.
  struct ExactCase {
    const char* text;
    NumberTarget target;
    std::int64_t digits;
    std::int32_t exponent;
    double value;
  };
  const ExactCase cases[] = {
      {"0.1", kDouble, 1, -1, 0.1},  // not the double's binary value
      {"-.25", kDouble, -25, -2, -0.25},
      {"1E-400", kDouble, 1, -400, 0.0},  // the double underflows; the exact value does not
      {"1.5D3", kDouble, 15, 2, 1500.0},
      {"1 2.3", kDouble, 123, -1, 12.3},
      {"123456789012345678901", kDouble, 123456789012345678, 3, 123456789012345678000.0},
      {"0.00012345678901234567891", kDouble, 123456789012345678, -21, 1.2345678901234567e-4},
      {"-0", kDouble, 0, 0, 0.0},
      {"&HFFFF", kDouble, -1, 0, -1.0},
      {"&H10000", kDouble, 65536, 0, 65536.0},
      {"&O17", kDouble, 15, 0, 15.0},
      {"7%", kDouble, 7, 0, 7.0},
      {"-70000&", kDouble, -70000, 0, -70000.0},
      {"2.5", kInt, 2, 0, 2.0},  // the integer target stores the rounded value
      {"-3.5E0", kInt, -4, 0, -4.0},
  };
  for (const ExactCase& c : cases) {
    // No case expects 99 in either field, so a field that parseNumber leaves unwritten shows up as
    // a failure.
    ExactNumber exact{99, 99};
    const std::optional<double> value = parseNumber(c.text, c.target, exact);
    ASSERT_TRUE(value.has_value()) << c.text;
    // Compared with ==, so here a zero of either sign would pass; the bitwise check of "-0" is in
    // the table test.
    EXPECT_EQ(*value, c.value) << c.text;
    EXPECT_EQ(exact.digits, c.digits) << c.text;
    EXPECT_EQ(exact.exponent, c.exponent) << c.text;
  }
  ExactNumber exact;
  EXPECT_THROW(parseNumber("2.5%", kDouble, exact), RunError);  // a type mark the number does not suit
}

// Walks through each half from -32768.5 to 32767.5, so both edges of the 16-bit range are met from
// outside.
TEST(ParseNumberTest, IntegerTargetRoundsEveryHalfToEven) {
  for (int n = -32769; n <= 32767; ++n) {
    // n + 0.5 written out: -0.5 for n = -1, -1.5 for n = -2
    const std::string text = n < 0 ? "-" + std::to_string(-(n + 1)) + ".5" : std::to_string(n) + ".5";
    // The candidates are n and n + 1, and exactly one of them is even: 2.5 gives 2, 3.5 gives 4,
    // and "-2.5" (n = -3) gives -2.
    const int even = n % 2 == 0 ? n : n + 1;
    const Outcome outcome = convert(text, kInt);
    // Reached for n = 32767 alone, where 32767.5 rounds to 32768. At the other end "-32768.5"
    // rounds to -32768 and is still in range.
    if (even > 32767) {
      ASSERT_EQ(outcome.result, kOver) << text;
    } else {
      ASSERT_EQ(outcome.result, kValue) << text;
      ASSERT_EQ(bitsOf(outcome.value), bitsOf(even)) << text;
    }
  }
}

// --- The prompted input on the screen ----------------------------------------------------------

class InputNumberTest : public ::testing::Test {
 protected:
  // Puts the console into a known state with a blank screen, so that a whole row can be compared.
  // RejectedEntriesLeaveTheirRows also calls it directly between its cases.
  void SetUp() override {
    resetConsole();
    setTextMode(kColumns, kRows);
    setColor(0, 7);
    clearScreen();
  }
  // A full row of blanks with `content` starting at the 1-based `column`, so a comparison also
  // catches stray characters beside the text. The content must end within the row; a longer one
  // would make the string longer than kColumns.
  static std::string padded(int column, const std::string& content) {
    std::string row(kColumns, ' ');
    row.replace(static_cast<std::size_t>(column - 1), content.size(), content);
    return row;
  }
  // Queues the keys, so it has to run before the inputNumber call that reads them. The cast keeps
  // character codes above 127 from turning negative where char is signed.
  static void type(const std::string& text) {
    std::vector<Key> keys;
    for (const char c : text) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
    scriptKeys(keys);
  }
};

// 47 characters long: written from column 4 it ends at column 50, and the entry begins at column
// 51.
const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";

TEST_F(InputNumberTest, RejectedEntriesLeaveTheirRows) {
  struct RowsCase {
    std::string firstEntry;
    std::string message;  // before "Korrigieren Sie die Eingabe", empty for bad text
  };
  for (const RowsCase& c : {RowsCase{"7abc", ""}, RowsCase{"99999", "\x9a" "berlauf"},
                            RowsCase{"5.0%", "Unvertr\x84gliche Datentypen"}}) {
    // The fixture prepares the screen once per test, not per case; without this call the rows of
    // the previous entry would still be there.
    SetUp();
    locate(7, 1);
    // Row 7 is the row that the refused entry's line end skips. Text already standing there shows
    // that skipping does not blank it.
    putText("row seven stays");
    locate(6, 4);
    type(c.firstEntry + "\r" + "5\r");
    const double value = inputNumber(kDegreePrompt, kInt);
    EXPECT_EQ(value, 5);
    // Overflow and type mismatch put a message of their own above the request to correct the
    // entry, which moves everything after it one row down. "7abc" has the request on row 8 and the
    // new prompt on row 9; "99999" has them on rows 9 and 10.
    const int shift = c.message.empty() ? 0 : 1;
    EXPECT_EQ(rowText(6), padded(4, kDegreePrompt + c.firstEntry)) << c.firstEntry;
    EXPECT_EQ(rowText(7), padded(1, "row seven stays")) << c.firstEntry;
    if (shift) {
      EXPECT_EQ(rowText(8), padded(1, c.message)) << c.firstEntry;
    }
    EXPECT_EQ(rowText(8 + shift), padded(1, "Korrigieren Sie die Eingabe")) << c.firstEntry;
    // The repeated prompt begins at column 1, although the first one began at column 4.
    EXPECT_EQ(rowText(9 + shift), padded(1, kDegreePrompt + "5")) << c.firstEntry;
    EXPECT_EQ(consoleState().row, 10 + shift);
    EXPECT_EQ(consoleState().column, 1);
  }
}

TEST_F(InputNumberTest, MessagesNearTheBottomScrollTheRegion) {
  locate(47, 1);
  type("x\r7\r");
  EXPECT_EQ(inputNumber("n = ", kDouble), 7);
  // entry on 47, row 48 left empty, the message on 49; its line end and the one after the second
  // entry scroll twice
  EXPECT_EQ(rowText(45), padded(1, "n = x"));
  // The skipped row 48, moved up by the two scrolls.
  EXPECT_EQ(rowText(46), padded(1, ""));
  EXPECT_EQ(rowText(47), padded(1, "Korrigieren Sie die Eingabe"));
  // The second prompt was written on row 49 after the first scroll; the line end after the 7 then
  // moved it here.
  EXPECT_EQ(rowText(48), padded(1, "n = 7"));
  EXPECT_EQ(rowText(49), padded(1, ""));
  // The cursor stays on row 49, the last row of the scrolling region, instead of going on to the
  // next row.
  EXPECT_EQ(consoleState().row, 49);
}

// inputNumber can repeat just the prompt it was given. A label put on the screen by the caller is
// unknown to it, so after a refusal the second entry stands alone at column 1.
TEST_F(InputNumberTest, EmptyPromptAndLabelWrittenBeforeTheCall) {
  locate(9, 8);
  putText("a_2 = ");
  type("x\r1.5\r");
  EXPECT_EQ(inputNumber("", kDouble), 1.5);
  EXPECT_EQ(rowText(9), padded(8, "a_2 = x"));
  EXPECT_EQ(rowText(11), padded(1, "Korrigieren Sie die Eingabe"));
  EXPECT_EQ(rowText(12), padded(1, "1.5"));  // the label is not repeated
}

TEST_F(InputNumberTest, PromptEndingAtColumn80StartsTheEntryOnTheNextRow) {
  locate(5, 71);
  putText(std::string(1, '#'));  // a mark that the blanked cell must not keep
  locate(6, 1);
  putText("#");
  // Writing the marks moved the cursor, so it goes back to where the prompt has to start.
  locate(5, 71);
  type("3\r");
  EXPECT_EQ(inputNumber("ten chars:", kInt), 3);
  // Ten characters from column 71 fill the row exactly to column 80. The entry then replaces the
  // mark at column 1 of row 6, and its line end leads to row 7 without an extra blank row.
  EXPECT_EQ(rowText(5), padded(71, "ten chars:"));
  EXPECT_EQ(rowText(6), padded(1, "3"));
  EXPECT_EQ(consoleState().row, 7);
}

TEST_F(InputNumberTest, PromptIsWrittenCharacterByCharacterAcrossTheRowEnd) {
  locate(5, 75);
  type("4\r");
  EXPECT_EQ(inputNumber("n is = ", kInt), 4);
  // Six of the seven characters fit into columns 75 to 80. The closing blank wraps to column 1 of
  // row 6, which puts the typed 4 at column 2.
  EXPECT_EQ(rowText(5), padded(75, "n is ="));
  EXPECT_EQ(rowText(6), padded(1, " 4"));
}

// Of the 15 digits, 11 fill columns 70 to 80 and 4 go on to the next row. Home brings the cursor
// back to the first row, so Enter is pressed with digits still behind it; the value must
// nevertheless contain the whole entry.
TEST_F(InputNumberTest, EnterOnTheFirstRowOfATwoRowEntryEndsTheLineFromThatRow) {
  locate(10, 70);
  std::vector<Key> keys;
  for (const char c : std::string("123456789012345")) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  keys.push_back(namedKey(KeyName::Home));
  keys.push_back(characterKey('\r'));
  scriptKeys(keys);
  EXPECT_EQ(inputNumber("", kDouble), 123456789012345.0);
  EXPECT_EQ(rowText(10), padded(70, "12345678901"));
  // The line end does not blank the row it moves to, so the rest of the entry stays visible under
  // the cursor.
  EXPECT_EQ(rowText(11), padded(1, "2345"));
  EXPECT_EQ(consoleState().row, 11);  // the next output begins on the entry's second row
  EXPECT_EQ(consoleState().column, 1);
}

TEST_F(InputNumberTest, InputThatEndsInsideTheLineIsError62AndNotCaught) {
  locate(6, 4);
  // No Enter follows, so the scripted keys run out while the line is still being edited.
  type("12");
  try {
    inputNumber(kDegreePrompt, kInt);
    FAIL() << "returned although the input ended";
  } catch (const RunError& error) {
    // Overflow and type mismatch are answered inside inputNumber with a message and a new prompt;
    // the end of the input has to reach the caller instead, since asking again could not bring
    // another key.
    EXPECT_EQ(error.number, kInputPastEnd);
  }
}

}  // namespace
