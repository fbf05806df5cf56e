// The root tests' one check of the table: the roots found show the rows of the true roots, each
// true root taken as its nearest double, as often as they come. Rows are the table's own (number
// text's row fields: both texts, minus signs included, and the classification).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "numtext.h"
#include "rootfinder.h"

// One row as a line: the real field, the imaginary field and the classification.
inline std::string rootRowLine(double re, double im, double epsilon = kEpsilon) {
  const RootRowFields f = rootRowFields(re, im, epsilon);
  return f.real + " " + f.imag + " * i " + std::string(f.classification);
}

// Roots 1..degree of rootReal and rootImag show the rows of `truth` (re, im), no more and no fewer.
// On a failure the two sorted lists of rows are given.
inline ::testing::AssertionResult showsTheTrueRows(const std::vector<std::pair<double, double>>& truth,
                                                   const RealArray& rootReal, const RealArray& rootImag,
                                                   int degree, double epsilon = kEpsilon) {
  std::vector<std::string> shown;
  for (int k = 1; k <= degree; ++k) {
    shown.push_back(rootRowLine(rootReal[static_cast<std::size_t>(k)], rootImag[static_cast<std::size_t>(k)], epsilon));
  }
  std::vector<std::string> wanted;
  for (const auto& [re, im] : truth) wanted.push_back(rootRowLine(re, im, epsilon));
  std::sort(shown.begin(), shown.end());
  std::sort(wanted.begin(), wanted.end());
  if (shown == wanted) return ::testing::AssertionSuccess();
  const auto lines = [](const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += "\n  " + row;
    return text;
  };
  return ::testing::AssertionFailure() << "rows shown:" << lines(shown) << "\nrows of the true roots:" << lines(wanted);
}
