// Tables that must agree with no outside oracle: a polynomial p and c p (c a power of 10 or of 2),
// p(x) and p(-x) (every real part negated), p and x^k p (k rows of 0 more); and polynomials built
// from chosen roots, whose rows are those roots' nearest doubles. The polynomials aim at the exact
// stage's edges: coefficients across the whole double range, zeros between them, 18-digit
// mantissas, subnormals, double and triple roots, clusters, pairs with tiny imaginary parts.
// A fixed seed and count; the fuzz target symmetry_fuzz searches the same relations without end.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "failures.h"
#include "numtext.h"
#include "polynomial_symmetry.h"
#include "root_rows.h"
#include "rootfinder.h"

namespace {

// Fewer polynomials under the sanitizers, whose build runs the suite again at a tenth of the speed.
#if defined(WURZELIX_SANITIZED)
constexpr int kPolynomials = 30;
#else
constexpr int kPolynomials = 200;
#endif

SymmetryTable tableOf(const TypedPolynomial& p) { return symmetryTable(p, kEpsilon); }

::testing::AssertionResult sameTables(const SymmetryTable& a, const SymmetryTable& b) {
  if (sameRows(a, b)) return ::testing::AssertionSuccess();
  std::string text = "error " + std::to_string(a.error) + " vs " + std::to_string(b.error);
  for (const std::string& row : a.rows) text += "\n  " + row;
  text += "\nand";
  for (const std::string& row : b.rows) text += "\n  " + row;
  return ::testing::AssertionFailure() << text;
}

TEST(Symmetry, ScaledReflectedAndShiftedPolynomialsShowRelatedTables) {
  std::mt19937_64 random(20261225);
  int compared = 0;
  for (int trial = 0; trial < kPolynomials; ++trial) {
    const TypedPolynomial p = edgePolynomial(random);
    const SymmetryTable table = tableOf(p);
    const std::string what = "p = " + polynomialText(p);
    TypedPolynomial image;
    if (scaledPolynomial(p, random, image)) {
      EXPECT_TRUE(sameTables(tableOf(image), table)) << what << "\nc p = " << polynomialText(image);
      ++compared;
    }
    const SymmetryTable mirrored = tableOf(reflectedPolynomial(p));
    EXPECT_TRUE(reflectionHolds(table, mirrored, kEpsilon)) << sameTables(table, mirrored).message() << "\n"
                                                            << what << " at -x";
    if (shiftedPolynomial(p, random, image)) {
      const int k = static_cast<int>(image.size() - p.size());
      EXPECT_TRUE(sameTables(tableOf(image), shiftedTable(table, k, kEpsilon)))
          << what << " times x^" << k;
    }
  }
  EXPECT_GT(compared, kPolynomials / 2);
}

// ---- Built from chosen roots ----

// A root m u (m an integer, u = 10^unitExponent), or the pair (a +- b i) u, `times` times.
struct ChosenRoot {
  long a = 0, b = 0;
  int times = 1;
};

// The nearest double of m 10^e, the smallest double of m's sign where that is 0 (the table shows
// the sign of a part however small).
double shownValue(long m, int e) {
  const double d = std::strtod((std::to_string(m) + "E" + std::to_string(e)).c_str(), nullptr);
  if (d != 0.0 || m == 0) return d + 0.0;
  const double smallest = std::numeric_limits<double>::denorm_min();
  return m > 0 ? smallest : -smallest;
}

// lead 10^leadExponent times the product of (x - root) over the roots, exactly (GMP integers in
// units of u); false unless every coefficient can be typed (at most 18 digits, its double finite
// and not 0).
bool builtPolynomial(const std::vector<ChosenRoot>& roots, int unitExponent, int leadExponent,
                     TypedPolynomial& out) {
  std::vector<mpz_class> c{1};  // lowest power first, the roots in units of u
  const auto multiply = [&c](const std::vector<mpz_class>& factor) {
    std::vector<mpz_class> product(c.size() + factor.size() - 1, 0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      for (std::size_t j = 0; j < factor.size(); ++j) product[i + j] += c[i] * factor[j];
    }
    c = product;
  };
  for (const ChosenRoot& r : roots) {
    for (int t = 0; t < r.times; ++t) {
      if (r.b == 0) {
        multiply({-mpz_class(r.a), 1});
      } else {
        multiply({mpz_class(r.a) * r.a + mpz_class(r.b) * r.b, -2 * mpz_class(r.a), 1});
      }
    }
  }
  const int n = static_cast<int>(c.size()) - 1;
  out.assign(c.size(), ExactNumber{0, 0});
  for (int j = 0; j <= n; ++j) {
    mpz_class digits = c[static_cast<std::size_t>(j)];
    if (digits == 0) continue;
    // x^j has the coefficient e_(n-j) of the roots, in units of u^(n - j).
    int exponent = leadExponent + unitExponent * (n - j);
    while (digits % 10 == 0) {
      digits /= 10;
      ++exponent;
    }
    if (abs(digits) >= mpz_class("1000000000000000000")) return false;
    const ExactNumber e{digits.get_si(), exponent};
    const double value = typedValue(e);
    if (!std::isfinite(value) || value == 0.0) return false;
    out[static_cast<std::size_t>(j)] = e;
  }
  return true;
}

TEST(BuiltFromRoots, EveryRowIsThatOfAChosenRoot) {
  std::mt19937_64 random(4711);
  const auto below = [&random](long count) { return static_cast<long>(random() % static_cast<unsigned long>(count)); };
  int built = 0;
  for (int trial = 0; built < kPolynomials && trial < 40 * kPolynomials; ++trial) {
    // One unit 10^e for all, e from -340 to 300; small integer multiples of it, multiplicities up
    // to 3, pairs with an imaginary part up to 10^8 times smaller, clusters of neighbours
    // m, m + 1 on a grid 10^7 finer.
    const int unitExponent = static_cast<int>(below(641)) - 340;  // some parts below the range
    const int fine = static_cast<int>(below(9));
    const long grid = static_cast<long>(std::pow(10.0, fine));
    std::vector<ChosenRoot> roots;
    int degree = 0;
    const int wanted = 2 + static_cast<int>(below(9));
    while (degree < wanted) {
      ChosenRoot r;
      const long m = (1 + below(9)) * grid * (below(2) == 0 ? 1 : -1);
      const int kind = static_cast<int>(below(5));
      r.a = m;
      if (kind == 1) r.b = 1 + below(9);                    // a pair with a tiny imaginary part
      if (kind == 2) r.b = (1 + below(9)) * grid;           // an ordinary pair
      if (kind == 3) r.times = 2 + static_cast<int>(below(2));  // a double or triple root
      const int size = (r.b == 0 ? 1 : 2) * r.times;
      if (degree + size > wanted) continue;
      roots.push_back(r);
      degree += size;
      if (kind == 4 && degree < wanted) {  // a cluster: its neighbour on the fine grid
        roots.push_back(ChosenRoot{m + 1, 0, 1});
        ++degree;
      }
    }
    const int unit = unitExponent - fine;
    // A lead that brings the constant term near 1.
    const int leadExponent = static_cast<int>(below(41)) - 20 - degree * unit / 2;
    TypedPolynomial p;
    if (!builtPolynomial(roots, unit, leadExponent, p)) continue;
    ++built;
    std::vector<std::pair<double, double>> truth;
    for (const ChosenRoot& r : roots) {
      for (int t = 0; t < r.times; ++t) {
        if (r.b == 0) {
          truth.emplace_back(shownValue(r.a, unit), 0.0);
        } else {
          truth.emplace_back(shownValue(r.a, unit), shownValue(r.b, unit));
          truth.emplace_back(shownValue(r.a, unit), shownValue(-r.b, unit));
        }
      }
    }
    RealArray coefficients{}, re{}, im{};
    ExactArray exact{};
    for (int k = 0; k <= degree; ++k) {
      exact[k] = p[static_cast<std::size_t>(k)];
      coefficients[k] = typedValue(exact[k]);
    }
    findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(degree), kEpsilon);
    EXPECT_TRUE(showsTheTrueRows(truth, re, im, degree, kEpsilon)) << polynomialText(p);
  }
  EXPECT_EQ(built, kPolynomials);
}

}  // namespace
