// Rows that depend on roots too close together to separate at once, and rows that depend on the
// sign of a zero. L x^n - K (a x - 1)^m has m roots about 1/a, some 2^-5000 apart relative to
// their size, and n - m roots on a circle far out: every row is right, checked against roots
// computed here by Newton's method in MPFR, with m + 1 times the bits that part them and more,
// from their asymptotic places.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "numtext.h"
#include "root_rows.h"
#include "rootfinder.h"

namespace {


// A decimal digits * 10^exponent.
struct Decimal {
  std::int64_t digits;
  int exponent;
};

double toDouble(const Decimal& d) {
  const std::string text = std::to_string(d.digits) + "E" + std::to_string(d.exponent);
  return std::strtod(text.c_str(), nullptr);
}

// The polynomial as typed, or its image p(-x) (roots negated), or x^n p(1/x) (roots inverted: a
// cluster near a huge a and tiny roots beside it).
enum class Image { asTyped, reflected, reversed };

struct FamilyCase {
  int n, m;
  Decimal lead, k, a;  // L, K, a
  Image image = Image::asTyped;
};

void PrintTo(const FamilyCase& c, std::ostream* out) {
  if (c.image == Image::reflected) *out << "reflected ";
  if (c.image == Image::reversed) *out << "reversed ";
  *out << c.lead.digits << "E" << c.lead.exponent << " x^" << c.n << " - " << c.k.digits << "E"
       << c.k.exponent << " (" << c.a.digits << "E" << c.a.exponent << " x - 1)^" << c.m;
}

std::vector<Decimal> familyCoefficients(const FamilyCase& c);

// The typed coefficients, lowest power first, of the image.
std::vector<Decimal> coefficientsOf(const FamilyCase& c) {
  std::vector<Decimal> out = familyCoefficients(c);
  if (c.image == Image::reflected) {
    for (std::size_t j = 1; j < out.size(); j += 2) out[j].digits = -out[j].digits;
  }
  if (c.image == Image::reversed) std::reverse(out.begin(), out.end());
  return out;
}

// L x^n - K (a x - 1)^m, lowest power first: -K C(m, j) (-1)^(m - j) a^j at x^j, L at x^n.
std::vector<Decimal> familyCoefficients(const FamilyCase& c) {
  std::vector<Decimal> out(static_cast<std::size_t>(c.n + 1), Decimal{0, 0});
  std::int64_t binomial = 1;
  for (int j = 0; j <= c.m; ++j) {
    std::int64_t digits = c.k.digits * binomial;
    for (int t = 0; t < j; ++t) digits *= c.a.digits;
    if ((c.m - j) % 2 == 0) digits = -digits;
    out[static_cast<std::size_t>(j)] = Decimal{digits, c.k.exponent + j * c.a.exponent};
    binomial = binomial * (c.m - j) / (j + 1);
  }
  out[static_cast<std::size_t>(c.n)] = c.lead;
  return out;
}

// Whether the user can type it: every coefficient's double finite, and not 0 unless typed so.
bool typeable(const FamilyCase& c) {
  for (const Decimal& d : coefficientsOf(c)) {
    if (d.digits == 0) continue;
    const double v = toDouble(d);
    if (!std::isfinite(v) || v == 0.0) return false;
  }
  return true;
}

// ---- A reference in MPFR: complex numbers as two mpfr_t ----

struct Complex {
  mpfr_t re, im;
  explicit Complex(mpfr_prec_t bits) {
    mpfr_init2(re, bits);
    mpfr_init2(im, bits);
    mpfr_set_zero(re, 1);
    mpfr_set_zero(im, 1);
  }
  ~Complex() {
    mpfr_clear(re);
    mpfr_clear(im);
  }
  Complex(const Complex&) = delete;
  Complex& operator=(const Complex&) = delete;
};

void multiply(Complex& out, const Complex& x, const Complex& y, mpfr_t t1, mpfr_t t2) {
  mpfr_mul(t1, x.re, y.re, MPFR_RNDN);
  mpfr_mul(t2, x.im, y.im, MPFR_RNDN);
  mpfr_sub(t1, t1, t2, MPFR_RNDN);
  mpfr_mul(t2, x.re, y.im, MPFR_RNDN);
  mpfr_fma(out.im, x.im, y.re, t2, MPFR_RNDN);
  mpfr_set(out.re, t1, MPFR_RNDN);
}

// The polynomial sum c[j] x^j (exact values) and its derivative at z, by Horner's rule.
void evaluate(const std::vector<mpfr_t*>& c, const Complex& z, Complex& p, Complex& d, mpfr_t t1,
              mpfr_t t2) {
  const int n = static_cast<int>(c.size()) - 1;
  mpfr_set(p.re, *c[static_cast<std::size_t>(n)], MPFR_RNDN);
  mpfr_set_zero(p.im, 1);
  mpfr_set_zero(d.re, 1);
  mpfr_set_zero(d.im, 1);
  for (int j = n - 1; j >= 0; --j) {
    multiply(d, d, z, t1, t2);
    mpfr_add(d.re, d.re, p.re, MPFR_RNDN);
    mpfr_add(d.im, d.im, p.im, MPFR_RNDN);
    multiply(p, p, z, t1, t2);
    mpfr_add(p.re, p.re, *c[static_cast<std::size_t>(j)], MPFR_RNDN);
  }
}

struct Reference {
  double re, im;
};

// The true roots' nearest doubles: Newton's method from 1/a times (1 + y), y^m = L / (K a^n) (the
// m roots near 1/a), and from R times the (n - m)-th roots of unity, R^(n - m) = K a^m / L.
// Fails the test when an iteration does not settle or two roots coincide.
std::vector<Reference> referenceRoots(const FamilyCase& c, mpfr_prec_t bits) {
  const std::vector<Decimal> decimals = familyCoefficients(c);  // the roots are mapped to the image
  std::vector<mpfr_t*> coefficients;
  mpfr_t ten;
  mpfr_init2(ten, bits);
  for (const Decimal& d : decimals) {
    auto* value = new mpfr_t[1];
    mpfr_init2(*value, bits);
    mpfr_set_si(*value, static_cast<long>(d.digits), MPFR_RNDN);
    mpfr_set_ui(ten, 10, MPFR_RNDN);
    mpfr_pow_si(ten, ten, d.exponent, MPFR_RNDN);
    mpfr_mul(*value, *value, ten, MPFR_RNDN);
    coefficients.push_back(value);
  }
  auto decimal = [&](mpfr_t out, const Decimal& d) {
    mpfr_set_ui(ten, 10, MPFR_RNDN);
    mpfr_pow_si(ten, ten, d.exponent, MPFR_RNDN);
    mpfr_mul_si(out, ten, static_cast<long>(d.digits), MPFR_RNDN);
  };
  mpfr_t lead, k, a, t1, t2, u1, u2, size, angle, cosine, sine;
  for (auto* x : {&lead, &k, &a, &t1, &t2, &u1, &u2, &size, &angle, &cosine, &sine}) {
    mpfr_init2(*x, bits);
  }
  decimal(lead, c.lead);
  decimal(k, c.k);
  decimal(a, c.a);

  std::vector<Reference> out;
  Complex z(bits), p(bits), d(bits), step(bits);
  // Settled when a step is below 2^-(bits / 2) of the root, then two steps more.
  const auto newton = [&]() {
    int more = -1;
    for (int iteration = 0; iteration < 400 && more != 0; ++iteration) {
      if (more > 0) --more;
      evaluate(coefficients, z, p, d, t1, t2);
      mpfr_mul(t1, d.re, d.re, MPFR_RNDN);
      mpfr_fma(t1, d.im, d.im, t1, MPFR_RNDN);
      if (mpfr_zero_p(t1)) return false;
      // step = p conj(d) / |d|^2
      mpfr_mul(u1, p.re, d.re, MPFR_RNDN);
      mpfr_fma(step.re, p.im, d.im, u1, MPFR_RNDN);
      mpfr_mul(u1, p.re, d.im, MPFR_RNDN);
      mpfr_fms(step.im, p.im, d.re, u1, MPFR_RNDN);
      mpfr_div(step.re, step.re, t1, MPFR_RNDN);
      mpfr_div(step.im, step.im, t1, MPFR_RNDN);
      mpfr_sub(z.re, z.re, step.re, MPFR_RNDN);
      mpfr_sub(z.im, z.im, step.im, MPFR_RNDN);
      mpfr_hypot(u1, step.re, step.im, MPFR_RNDN);
      mpfr_hypot(u2, z.re, z.im, MPFR_RNDN);
      mpfr_mul_2si(u2, u2, -static_cast<long>(bits / 2), MPFR_RNDN);
      if (more < 0 && mpfr_lessequal_p(u1, u2)) more = 2;
    }
    return more == 0;
  };
  // Each part's nearest double; a part that is not 0 keeps its sign below the double range (the
  // table shows "-0.000000" for a negative one however small).
  const auto shown = [](const mpfr_t x) {
    const double nearest = mpfr_get_d(x, MPFR_RNDN);
    if (nearest != 0.0 || mpfr_zero_p(x)) return nearest + 0.0;
    const double smallest = std::numeric_limits<double>::denorm_min();
    return mpfr_sgn(x) > 0 ? smallest : -smallest;
  };
  // The root of the image: -z, or 1/z = conj(z) / |z|^2.
  const auto keep = [&]() {
    if (c.image == Image::reflected) {
      mpfr_neg(z.re, z.re, MPFR_RNDN);
      mpfr_neg(z.im, z.im, MPFR_RNDN);
    }
    if (c.image == Image::reversed) {
      mpfr_mul(t1, z.re, z.re, MPFR_RNDN);
      mpfr_fma(t1, z.im, z.im, t1, MPFR_RNDN);
      mpfr_div(z.re, z.re, t1, MPFR_RNDN);
      mpfr_div(z.im, z.im, t1, MPFR_RNDN);
      mpfr_neg(z.im, z.im, MPFR_RNDN);
    }
    out.push_back(Reference{shown(z.re), shown(z.im)});
  };
  // The j-th of the count roots of w^count = ratio (a real number): |ratio|^(1/count) times
  // exp(i pi (2j + offset) / count), offset 1 for a negative ratio; on the axis where the angle is
  // a multiple of pi, so that Newton's steps from there stay real.
  const auto rootOfRatio = [&](int j, int count, bool negative) {
    const int turns = 2 * j + (negative ? 1 : 0);
    mpfr_const_pi(angle, MPFR_RNDN);
    mpfr_mul_si(angle, angle, turns, MPFR_RNDN);
    mpfr_div_si(angle, angle, count, MPFR_RNDN);
    mpfr_sin_cos(sine, cosine, angle, MPFR_RNDN);
    const bool onAxis = turns % count == 0;
    if (onAxis) {
      mpfr_set_zero(sine, 1);
      mpfr_set_si(cosine, (turns / count) % 2 == 0 ? 1 : -1, MPFR_RNDN);
    }
    return onAxis;
  };
  // The roots near 1/a: 1/a times (1 + y), y^m = L / (K a^n).
  mpfr_pow_ui(size, a, static_cast<unsigned long>(c.n), MPFR_RNDN);
  mpfr_mul(size, size, k, MPFR_RNDN);
  mpfr_div(size, lead, size, MPFR_RNDN);
  bool negative = mpfr_sgn(size) < 0;
  mpfr_abs(size, size, MPFR_RNDN);
  mpfr_rootn_ui(size, size, static_cast<unsigned long>(c.m), MPFR_RNDN);
  for (int j = 0; j < c.m; ++j) {
    const bool real = rootOfRatio(j, c.m, negative);
    mpfr_mul(z.re, size, cosine, MPFR_RNDN);
    mpfr_add_ui(z.re, z.re, 1, MPFR_RNDN);
    mpfr_div(z.re, z.re, a, MPFR_RNDN);
    mpfr_mul(z.im, size, sine, MPFR_RNDN);
    mpfr_div(z.im, z.im, a, MPFR_RNDN);
    if (real) mpfr_set_zero(z.im, 1);
    EXPECT_TRUE(newton()) << "no settled root near 1/a, " << j;
    keep();
  }
  // The far roots: R^(n - m) = K a^m / L.
  const int far = c.n - c.m;
  mpfr_pow_ui(size, a, static_cast<unsigned long>(c.m), MPFR_RNDN);
  mpfr_mul(size, size, k, MPFR_RNDN);
  mpfr_div(size, size, lead, MPFR_RNDN);
  negative = mpfr_sgn(size) < 0;
  mpfr_abs(size, size, MPFR_RNDN);
  mpfr_rootn_ui(size, size, static_cast<unsigned long>(far), MPFR_RNDN);
  for (int j = 0; j < far; ++j) {
    const bool real = rootOfRatio(j, far, negative);
    mpfr_mul(z.re, size, cosine, MPFR_RNDN);
    mpfr_mul(z.im, size, sine, MPFR_RNDN);
    if (real) mpfr_set_zero(z.im, 1);  // real starts stay real
    EXPECT_TRUE(newton()) << "no settled far root, " << j;
    keep();
  }
  for (auto* x : {&lead, &k, &a, &t1, &t2, &u1, &u2, &size, &angle, &cosine, &sine, &ten}) {
    mpfr_clear(*x);
  }
  for (auto* value : coefficients) {
    mpfr_clear(*value);
    delete[] value;
  }
  return out;
}

// Each reference root has its own shown root with the same row.
::testing::AssertionResult rowsRight(const std::vector<Reference>& reference, const RealArray& re,
                                     const RealArray& im, int degree) {
  std::vector<std::pair<double, double>> truth;
  for (const Reference& r : reference) truth.emplace_back(r.re, r.im);
  return showsTheTrueRows(truth, re, im, degree, kEpsilon);
}

class ClusterFamily : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ClusterFamily, EveryRowIsRight) {
  const FamilyCase& c = GetParam();
  ASSERT_TRUE(typeable(c));
  const std::vector<Decimal> decimals = coefficientsOf(c);
  RealArray coefficients{};
  ExactArray exact{};
  for (int j = 0; j <= c.n; ++j) {
    const Decimal& d = decimals[static_cast<std::size_t>(j)];
    exact[j] = ExactNumber{d.digits, d.exponent};
    coefficients[j] = toDouble(d);
  }
  RealArray re{}, im{};
  findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(c.n), kEpsilon);
  // The m roots near 1/a are some |L / (K a^n)|^(1/m) apart relative to their size.
  const auto log10Of = [](const Decimal& d) {
    return std::log10(std::fabs(static_cast<double>(d.digits))) + d.exponent;
  };
  const double log2Ratio = (log10Of(c.lead) - log10Of(c.k) - c.n * log10Of(c.a)) * std::log2(10.0);
  // Near them |P| is of the order of its terms times that distance to the m-th power.
  const auto bits = static_cast<mpfr_prec_t>((c.m + 1) * std::ceil(-log2Ratio / c.m) + 256);
  const std::vector<Reference> reference = referenceRoots(c, bits);
  ASSERT_EQ(static_cast<int>(reference.size()), c.n);
  EXPECT_TRUE(rowsRight(reference, re, im, c.n));
}

// The inputs that once took seconds to a minute, then the family around them.
std::vector<FamilyCase> familyCases() {
  std::vector<FamilyCase> cases = {
      {8, 2, {1, 0}, {2, 0}, {1, 150}},
      {8, 2, {1, -100}, {2, 0}, {1, 150}},
      {10, 2, {1, 0}, {2, 0}, {1, 150}},
      {10, 2, {1, -323}, {2, -323}, {1, 315}},
      {10, 2, {5, -324}, {1, -323}, {4, 315}},
  };
  const Decimal as[] = {{1, -8}, {3, -2}, {7, 3}, {2, 50}, {1, 100}, {1, 150}};
  const Decimal ks[] = {{1, 0}, {3, 7}, {1, 100}, {1, 307}, {1, -150}};
  const Decimal leads[] = {{1, 0}, {1, -300}};
  for (int n = 5; n <= 10; ++n) {
    for (int m = 2; m <= 3; ++m) {
      for (const Decimal& a : as) {
        for (const Decimal& k : ks) {
          {
            const Decimal& lead = leads[static_cast<std::size_t>(n + m) % 2];
            const FamilyCase c{n, m, lead, k, a};
            // Typeable, and a true cluster: L / (K a^n) below 1E-12, so the m roots about 1/a
            // stand apart from the far ones.
            const double log10Ratio = std::log10(static_cast<double>(lead.digits)) + lead.exponent -
                                      std::log10(static_cast<double>(k.digits)) - k.exponent -
                                      n * (std::log10(static_cast<double>(a.digits)) + a.exponent);
            if (typeable(c) && log10Ratio < -12) cases.push_back(c);
          }
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, ClusterFamily, ::testing::ValuesIn(familyCases()));

// The same family reversed, x^n p(1/x) = K' x^(n - m) (x - a)^m + L' (a double or triple root at
// a huge a beside tiny roots), and reflected, p(-x): a of either sign from 1E150 to 1E305, K and L
// of either sign from 5E-324 to 1E300, n from 5 to 10. About one such input in ten showed plainly
// wrong rows once (phantom pairs 0 +- a huge imaginary part, a double root as a pair, error 6):
// Durand-Kerner's points about a cluster far finer than the precision scatter, and one of them,
// far from every root, had a box that swallowed all others. The table holds the two once shown
// wrong and a fixed choice of the rest.
std::vector<FamilyCase> mirrorCases() {
  std::vector<FamilyCase> cases = {
      // 4E-278 x^5 + 1.6E13 x^4 + 1.6E303 x^3 - 1E-200: -2E290 +- 5.6E-397 i and three near 1E-168
      {5, 2, {-1, -200}, {-4, -278}, {-2, 290}, Image::reversed},
      // 4E-234 x^8 + 1.6E27 x^7 + 1.6E287 x^6 - 1E-200: -2E260 twice (once -2.003414004458E260)
      {8, 2, {-1, -200}, {-4, -234}, {-2, 260}, Image::reversed},
  };
  const Decimal as[] = {{1, 150}, {-3, 200}, {7, 240}, {-2, 290}, {1, 305}, {-5, 180}};
  const Decimal ks[] = {{5, -324}, {-1, -200}, {3, -100}, {1, 0}, {-2, 100}, {1, 300}};
  const Decimal leads[] = {{-1, -200}, {5, -324}, {7, -50}, {-1, 0}, {3, 150}, {1, 300}};
  std::uint32_t state = 12345;  // a fixed choice of combinations
  const auto pick = [&state](std::size_t count) {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 8) % count;
  };
  // Fewer under the sanitizers, whose build runs the suite again at a tenth of the speed.
#if defined(WURZELIX_SANITIZED)
  constexpr std::size_t kCases = 40;
#else
  constexpr std::size_t kCases = 150;
#endif
  for (int tries = 0; cases.size() < kCases && tries < 20000; ++tries) {
    const int n = 5 + static_cast<int>(pick(6));
    const int m = 2 + static_cast<int>(pick(2));
    const FamilyCase c{n, m, leads[pick(6)], ks[pick(6)], as[pick(6)],
                       pick(3) == 0 ? Image::reflected : Image::reversed};
    const auto log10Of = [](const Decimal& d) {
      return std::log10(std::fabs(static_cast<double>(d.digits))) + d.exponent;
    };
    // A true cluster, L / (K a^n) below 1E-12, and the user can type it.
    if (log10Of(c.lead) - log10Of(c.k) - n * log10Of(c.a) < -12 && typeable(c)) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Mirrored, ClusterFamily, ::testing::ValuesIn(mirrorCases()));

// ---- The sign of zero ----

struct Row {
  const char* real;
  const char* imag;
  const char* classification;
};

struct SignCase {
  const char* name;
  std::vector<Decimal> highestFirst;
  std::vector<Row> rows;  // in any order
};

void PrintTo(const SignCase& c, std::ostream* out) { *out << c.name; }

class SignOfZero : public ::testing::TestWithParam<SignCase> {};

// The table shows the sign the true value has: a true 0 as "0.000000", a true negative value that
// rounds to zero as "-0.000000".
TEST_P(SignOfZero, RowsShowTheTrueSigns) {
  const SignCase& c = GetParam();
  const int degree = static_cast<int>(c.highestFirst.size()) - 1;
  RealArray coefficients{};
  ExactArray exact{};
  for (int j = 0; j <= degree; ++j) {
    const Decimal& d = c.highestFirst[static_cast<std::size_t>(degree - j)];
    exact[j] = ExactNumber{d.digits, d.exponent};
    coefficients[j] = toDouble(d);
  }
  RealArray re{}, im{};
  findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(degree), kEpsilon);
  std::vector<std::string> shown, expected;
  for (int j = 1; j <= degree; ++j) {
    const RootRowFields f = rootRowFields(re[j], im[j], kEpsilon);
    shown.push_back(trimBlanks(f.real, true, false) + " " + trimBlanks(f.imag, true, false) + " " +
                    std::string(f.classification));
  }
  for (const Row& r : c.rows) {
    expected.push_back(std::string(r.real) + " " + r.imag + " " + r.classification);
  }
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
}

constexpr const char* kReal = "(reell)";
constexpr const char* kImaginary = "(imaginaer)";

INSTANTIATE_TEST_SUITE_P(
    Table, SignOfZero,
    ::testing::Values(
        // 0 and +-3i
        SignCase{"XCubedPlusNineX",
                 {{1, 0}, {0, 0}, {9, 0}, {0, 0}},
                 {{"0.000000", "3.000000", kImaginary},
                  {"0.000000", "-3.000000", kImaginary},
                  {"0.000000", "0.000000", kReal}}},
        // +-i and +-2i
        SignCase{"XToTheFourPlusFiveXSquaredPlusFour",
                 {{1, 0}, {0, 0}, {5, 0}, {0, 0}, {4, 0}},
                 {{"0.000000", "1.000000", kImaginary},
                  {"0.000000", "-1.000000", kImaginary},
                  {"0.000000", "2.000000", kImaginary},
                  {"0.000000", "-2.000000", kImaginary}}},
        // 0 twice and -1
        SignCase{"XCubedPlusXSquared",
                 {{1, 0}, {1, 0}, {0, 0}, {0, 0}},
                 {{"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"-1.000000", "0.000000", kReal}}},
        SignCase{"XToTheFour",
                 {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
                 {{"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal}}},
        // 1E-30 times the tenth roots of -1, at 18, 54, ..., 342 degrees: the real parts at 90
        // and 270 degrees are exactly 0, four are negative; five imaginary parts are negative.
        SignCase{"XToTheTenPlusTenToTheMinus300",
                 {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},
                  {1, -300}},
                 {{"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"0.000000", "-0.000000", kReal},
                  {"0.000000", "-0.000000", kReal},
                  {"0.000000", "-0.000000", kReal},
                  {"-0.000000", "0.000000", kReal},
                  {"-0.000000", "0.000000", kReal},
                  {"-0.000000", "-0.000000", kReal},
                  {"-0.000000", "-0.000000", kReal}}},
        // (x - 1)(x + 1E-12): a real root with a tiny negative value
        SignCase{"RealRootMinusTenToTheMinus12",
                 {{1, 0}, {-999999999999, -12}, {-1, -12}},
                 {{"1.000000", "0.000000", kReal}, {"-0.000000", "0.000000", kReal}}},
        // x^2 + 2E-12 x + 1: -1E-12 +- i, a tiny negative real part
        SignCase{"PairWithRealPartMinusTenToTheMinus12",
                 {{1, 0}, {2, -12}, {1, 0}},
                 {{"-0.000000", "1.000000", kImaginary}, {"-0.000000", "-1.000000", kImaginary}}},
        // 1E200 x^2 + 1E-200 x: 0 and -1E-400, far below the double range, negative all the same
        SignCase{"RealRootMinusTenToTheMinus400",
                 {{1, 200}, {1, -200}, {0, 0}},
                 {{"0.000000", "0.000000", kReal}, {"-0.000000", "0.000000", kReal}}},
        // x^2 - 1E-200 x (0 and 1E-200) and 1E200 x^3 - 1E-200 x^2 (0 twice and 1E-400): positive
        SignCase{"RealRootTenToTheMinus400",
                 {{1, 200}, {-1, -200}, {0, 0}, {0, 0}},
                 {{"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal},
                  {"0.000000", "0.000000", kReal}}},
        // 1E300 x^2 + 2E-300 x + 1E-300: -1E-600 +- 1E-300 i, a real part below the range
        SignCase{"PairWithRealPartMinusTenToTheMinus600",
                 {{1, 300}, {2, -300}, {1, -300}},
                 {{"-0.000000", "0.000000", kReal}, {"-0.000000", "-0.000000", kReal}}},
        // (x^2 + 1)(x^2 - 2E-300 x + 1): +-i, and 1E-300 +- i (a tiny positive real part)
        SignCase{"PairsWithRealPartsZeroAndTenToTheMinus300",
                 {{1, 0}, {-2, -300}, {2, 0}, {-2, -300}, {1, 0}},
                 {{"0.000000", "1.000000", kImaginary},
                  {"0.000000", "-1.000000", kImaginary},
                  {"0.000000", "1.000000", kImaginary},
                  {"0.000000", "-1.000000", kImaginary}}},
        // (x^2 + 2)(x^2 - 2E-300 x + 2): +-1.414214i on the axis beside a pair 1E-300 off it,
        // where no point of few bits is a root.
        SignCase{"PairsWithRealPartsZeroAndTenToTheMinus300AtRootTwo",
                 {{1, 0}, {-2, -300}, {4, 0}, {-4, -300}, {4, 0}},
                 {{"0.000000", "1.414214", kImaginary},
                  {"0.000000", "-1.414214", kImaginary},
                  {"0.000000", "1.414214", kImaginary},
                  {"0.000000", "-1.414214", kImaginary}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
