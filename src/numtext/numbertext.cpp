// The standard number text: a sign position, then the number in fixed form or, beyond 16 places
// either side of the point, in exponent form with the letter D.
#include <new>

#include "failures.h"
#include "numtext.h"
#include "numtext_internal.h"

namespace {

// The longest text: sign, 16 digits, point, "D", exponent sign, three exponent digits.
constexpr std::size_t kTextCapacity = 24;

// A text being built; no number has a longer standard text than kTextCapacity.
using TextBuffer = BoundedText<kTextCapacity>;

// Every text is a new string; running out of memory for one is run-time error 14.
std::string newText(std::string_view text) {
  try {
    return std::string(text);
  } catch (const std::bad_alloc&) {
    raiseRunError(kOutOfStringSpace);
  }
}

}  // namespace

std::string numberToText(std::int16_t n) {
  const DecimalDigits d = toDecimalDigits(n);
  TextBuffer text;
  text.put(d.sign);
  text.put(digitText(d));
  return newText(text.view());
}

std::string numberToText(double x) {
  const DecimalDigits d = toDecimalDigits(x);
  const std::string_view digits = digitText(d);
  const int n = d.count;
  const int point = pointPosition(d);
  TextBuffer text;
  text.put(d.sign);
  if (point > kMaxDigits || d.exponent < -kMaxDigits) {
    text.put(digits[0]);
    if (n > 1) {
      text.put('.');
      text.put(digits.substr(1));
    }
    const int power = point - 1;
    const int magnitude = power < 0 ? -power : power;
    text.put('D');
    text.put(power < 0 ? '-' : '+');
    if (magnitude >= 100) text.put(static_cast<char>('0' + magnitude / 100));
    text.put(static_cast<char>('0' + magnitude / 10 % 10));
    text.put(static_cast<char>('0' + magnitude % 10));
  } else if (point >= n) {
    text.put(digits);
    text.put('0', point - n);
  } else if (point > 0) {
    text.put(digits.substr(0, static_cast<std::size_t>(point)));
    text.put('.');
    text.put(digits.substr(static_cast<std::size_t>(point)));
  } else {
    text.put('.');  // no 0 before the point
    text.put('0', -point);
    text.put(digits);
  }
  return newText(text.view());
}

std::string trimBlanks(std::string_view text, bool leading, bool trailing) {
  std::size_t first = 0;
  std::size_t end = text.size();
  if (leading) {
    while (first < end && text[first] == ' ') ++first;
  }
  if (trailing) {
    while (end > first && text[end - 1] == ' ') --end;
  }
  return newText(text.substr(first, end - first));
}
