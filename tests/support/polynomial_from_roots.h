// Polynomials built from their roots, for tests that know the roots first: the coefficients of
// lead * (x - r1) * (x - r2) * ..., multiplied in the extended format, and a bound for what the
// rounding of the roots can make of each coefficient, to check a polynomial against its roots.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

// A root re + im i and how often it is one; a root with im != 0 stands for its conjugate as well.
struct KnownRoot {
  long double re = 0;
  long double im = 0;
  int times = 1;
};

// lead times the product of (x - root) over the roots (and the conjugates of the complex ones),
// lowest power first. A complex pair enters as the real factor x^2 - 2 re x + (re^2 + im^2). Exact
// while every partial product is a whole number of at most 64 bits, as for whole-number roots of
// moderate size; else each step rounds in the extended format.
inline std::vector<long double> polynomialFromRoots(const std::vector<KnownRoot>& roots, long double lead = 1) {
  std::vector<long double> c{lead};
  const auto multiply = [&c](const std::vector<long double>& factor) {
    std::vector<long double> product(c.size() + factor.size() - 1, 0.0L);
    for (std::size_t i = 0; i < c.size(); ++i) {
      for (std::size_t j = 0; j < factor.size(); ++j) product[i + j] += c[i] * factor[j];
    }
    c = product;
  };
  for (const KnownRoot& root : roots) {
    for (int t = 0; t < root.times; ++t) {
      if (root.im == 0) {
        multiply({-root.re, 1.0L});
      } else {
        multiply({root.re * root.re + root.im * root.im, -2 * root.re, 1.0L});
      }
    }
  }
  return c;
}

// The product over the magnitudes, |lead| * (x + |r1|) * (x + |r2|) * ...: each of its coefficients
// bounds the sum of the magnitudes of the terms that make the same coefficient of the product, so
// a relative error e in the roots moves that coefficient by about e * degree * this bound at most.
inline std::vector<long double> magnitudeBound(const std::vector<KnownRoot>& roots, long double lead = 1) {
  std::vector<KnownRoot> magnitudes;
  for (const KnownRoot& root : roots) {
    const long double size = std::hypot(root.re, root.im);
    magnitudes.push_back(KnownRoot{-size, 0, root.im == 0 ? root.times : 2 * root.times});
  }
  return polynomialFromRoots(magnitudes, std::fabs(lead));
}

// The coefficients rounded to doubles, in an array of the root finder's kind (element k the
// coefficient of x^k, the rest 0). Requires c.size() <= N.
template <std::size_t N>
std::array<double, N> asDoubles(const std::vector<long double>& c) {
  std::array<double, N> out{};
  for (std::size_t k = 0; k < c.size() && k < N; ++k) out[k] = static_cast<double>(c[k]);
  return out;
}
