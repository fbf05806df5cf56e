// PLACEHOLDER
#include "numtext.h"
int pointPosition(const DecimalDigits& d) { return static_cast<int>(d.digits.size()) + d.exponent; }
DecimalDigits toDecimalDigits(double) { return {}; }
DecimalDigits toDecimalDigits(std::int16_t) { return {}; }
DecimalDigits roundDigits(const DecimalDigits& d, int) { return d; }
std::string numberToText(std::int16_t) { return {}; }
std::string numberToText(double) { return {}; }
std::string trimBlanks(std::string_view t, bool, bool) { return std::string(t); }
void formatPicture(std::string_view, std::span<const PictureItem>) {}
