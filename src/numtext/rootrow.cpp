// The root table's row: its texts through the picture template and its classification.
#include <array>
#include <cmath>

#include "numtext.h"

std::string rootRowText(std::int16_t index, double re, double im) {
  const std::array<PictureItem, 3> items{PictureItem{index}, PictureItem{re}, PictureItem{im}};
  return formatPicture(kRootRowPicture, items);
}

std::string_view rootClassification(double im, double epsilon) {
  // The bound 10 * epsilon is an intermediate of the comparison, held in the extended format.
  const long double bound = static_cast<long double>(epsilon) * 10;
  return std::fabs(static_cast<long double>(im)) > bound ? "(imaginaer)" : "(reell)";
}

RootRowFields rootRowFields(double re, double im, double epsilon) {
  const std::array<PictureItem, 1> real{PictureItem{re}};
  const std::array<PictureItem, 1> imag{PictureItem{im}};
  return RootRowFields{formatPicture(kRealPartField, real), formatPicture(kImagPartField, imag),
                       rootClassification(im, epsilon)};
}
