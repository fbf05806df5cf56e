// The conversion of a typed entry into a 16-bit integer or a double, with its exact value: the
// entry grammar and the rounding, pure functions raising only the conversion's run-time errors.
//
// A decimal entry gives at most 18 significant digits m (m < 10^18 < 2^63) and a power of ten e;
// the entry's exact value m * 10^e is kept beside the double, and the double is m * 10^e rounded
// once to the nearest, ties to even (std::from_chars rounds correctly).
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "console.h"
#include "line_input.h"

namespace {

static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended format");
static_assert(std::numeric_limits<double>::is_iec559);

constexpr int kSignificantDigits = 18;  // more digits are dropped, counting only for the point
constexpr int kExponentLimit = 100000;  // far beyond any double; keeps the sum in an int

// --- Decimal digits to a double --------------------------------------------------------------------

// m * 10^e rounded to the nearest double; raises error 6 beyond the largest double, gives 0 below
// half the smallest subnormal. Requires m > 0.
double scaleDecimal(std::uint64_t m, int e) {
  char text[48];  // 18 digits, "e" and an exponent of at most 7 characters
  char* const limit = text + sizeof text;
  char* at = std::to_chars(text, limit - 9, m).ptr;
  *at++ = 'e';
  at = std::to_chars(at, limit, e).ptr;
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(text, at, value);
  if (read.ec == std::errc::result_out_of_range) {
    // Out of range on either side; 1 <= m < 10^18 puts an overflow at e > 290, an underflow at
    // e < -323.
    if (e > 0) raiseRunError(kOverflow);
    return 0.0;
  }
  return value;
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

std::optional<double> parseNumber(std::string_view text, NumberTarget target, ExactNumber& exact) {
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
  if (number.radix || target == NumberTarget::Integer16) {
    exact = ExactNumber{static_cast<std::int64_t>(value), 0};  // a whole number, stored exactly
  } else {
    const auto magnitude = static_cast<std::int64_t>(number.digits);
    exact = ExactNumber{number.negative ? -magnitude : magnitude, number.exponent};
  }
  return value;
}

std::optional<double> parseNumber(std::string_view text, NumberTarget target) {
  ExactNumber exact;
  return parseNumber(text, target, exact);
}
