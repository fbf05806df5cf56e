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

// A number exactly as typed: digits * 10^exponent (0.1 is {1, -1}, 7% is {7, 0}). A decimal entry
// keeps its (at most 18) significant digits, a radix entry or a whole number its stored value.
struct ExactNumber {
  std::int64_t digits = 0;
  std::int32_t exponent = 0;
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

// One item of formatPicture: a 16-bit integer or a double.
using PictureItem = std::variant<std::int16_t, double>;

// The text of the items written through the picture template, which the caller writes one
// character at a time. Only plain numeric fields (#, a point, decimals) are filled; the template's
// other field kinds are recognised as fields, but an item for one of them is error 13 (a text
// field) or error 5 (commas, **, $$, a sign or ^^^^ with the field). Error 5 also for an empty
// template, one without a field, or a field over 24 characters.
std::string formatPicture(std::string_view picture, std::span<const PictureItem> items);

// The root table's row, in one place for the dialogue that writes it and the root finder that
// decides which roots show alike: the picture template with the root's number, real part and
// imaginary part, and the classification written over it at column 13.
inline constexpr std::string_view kRootRowPicture =
    "    x0##                 ##########.######       #########.###### * i";
inline constexpr std::string_view kRealPartField = kRootRowPicture.substr(25, 17);
inline constexpr std::string_view kImagPartField = kRootRowPicture.substr(49, 16);
static_assert(kRealPartField == "##########.######" && kImagPartField == "#########.######");

// The row of root `index`, re + im i, through kRootRowPicture (finite parts).
std::string rootRowText(std::int16_t index, double re, double im);

// epsilon: the convergence bound of the root finder, which the dialogue passes it; 10 * epsilon
// tells a real root from an imaginary one.
inline constexpr double kEpsilon = 1E-9;

// "(imaginaer)" when |im| exceeds 10 * epsilon, else "(reell)".
std::string_view rootClassification(double im, double epsilon);

// What the table shows of a root apart from its number: the two field texts, minus signs
// included, and the classification. Two roots show the same row when these are equal.
struct RootRowFields {
  std::string real;
  std::string imag;
  std::string_view classification;
  bool operator==(const RootRowFields&) const = default;
};
RootRowFields rootRowFields(double re, double im, double epsilon);
