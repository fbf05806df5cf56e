// Number text: the decimal digits of a number (at most 16 significant), its standard text for
// prompts and the echo, and picture formatting for the root table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The most significant digits a shown number has.
constexpr int kMaxDigits = 16;

// sign, digits and exponent of a number: magnitude = digits (read as a whole number) * 10^exponent.
// The digits are digits[0..count-1]; the rest of the array is unused.
// Example: 2.5 is sign ' ', digits "25" (count 2), exponent -1, pointPosition 1;
//          0.0123 is digits "123", exponent -4, pointPosition -1.
// For a double the digits have no trailing zeros and do not start with 0; zero is "0", exponent 0.
// For a 16-bit integer the digits are the magnitude in decimal (32768 for -32768), exponent 0.
struct DecimalDigits {
  char sign = ' ';                        // '-' for a negative value, ' ' otherwise (also for -0)
  std::uint8_t count = 1;                 // 1..16
  std::int16_t exponent = 0;
  std::array<char, kMaxDigits> digits{'0'};  // decimal digit characters
};

// The digits as text ("25" for 2.5).
inline std::string_view digitText(const DecimalDigits& d) { return {d.digits.data(), d.count}; }

// Digits before the decimal point: count + exponent.
int pointPosition(const DecimalDigits& d);

DecimalDigits toDecimalDigits(double x);  // requires a finite x
DecimalDigits toDecimalDigits(std::int16_t n);

// Rounds half up on the digit string to `keep` significant digits (keep >= 0), then drops
// trailing zeros. The sign is unchanged.
DecimalDigits roundDigits(const DecimalDigits& d, int keep);

// The standard text: a sign position ('-' or blank), then the number (".5", "1D+16").
std::string numberToText(std::int16_t n);
std::string numberToText(double x);

// The text without its leading and/or trailing blanks (character 32 only).
std::string trimBlanks(std::string_view text, bool leading, bool trailing);

// One item of formatPicture: a 16-bit integer, a double, or a text for a text field.
using PictureItem = std::variant<std::int16_t, double, std::string>;

// The text of the items written through the picture template, which the caller writes one
// character at a time. Error 5 for an empty template, one without a field, or a field over 24
// characters; error 13 for a number in a text field or a text in a numeric field.
std::string formatPicture(std::string_view picture, std::span<const PictureItem> items);
