// The fixed Bairstow arithmetic: pinned results, pass counts and per-pass values, failures, and
// what findRoots leaves alone.
#include <fpu_control.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "failures.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"

namespace {


// Coefficients written highest power first, as the user types them.
RealArray polynomial(const std::vector<double>& highestFirst) {
  // The array index is the power of x, so k starts at the degree and runs down: {1, -3, 2} gives
  // c[2] = 1, c[1] = -3, c[0] = 2. Elements above the degree stay 0. The list must not hold more
  // values than the array has elements.
  RealArray c{};
  int k = static_cast<int>(highestFirst.size()) - 1;
  for (const double v : highestFirst) c[k--] = v;
  return c;
}

// True when value agrees with the decimal text to all the significant digits the text gives.
bool agreesToDigits(double value, const std::string& text) {
  // Read as long double so that the rounding of the text itself stays far below the half unit it
  // is compared with.
  const long double given = std::strtold(text.c_str(), nullptr);
  int digits = 0;
  bool leading = true;
  for (const char ch : text) {
    // The digits of an exponent are not significant digits: "-4.125483E-4" counts as 7.
    if (ch == 'E' || ch == 'e') break;
    if (ch < '0' || ch > '9') continue;
    // Zeros before the first other digit only place the point, but later zeros count. "-0.2722238"
    // has 7 digits; "2.000000000" has 10 and so demands far more than a bare "2", which allows
    // half a unit.
    if (leading && ch == '0') continue;
    leading = false;
    ++digits;
  }
  // A zero has no leading digit and its logarithm is not finite, so it is settled here: the value
  // must be zero, of either sign.
  if (given == 0) return value == 0;
  // The power of ten of the first significant digit. For "-0.2722238" it is -1, and with 7 digits
  // the last one stands for 10^(-1 - 7 + 1) = 1E-7, so the value may differ by 0.5E-7. The factor
  // 1 + 1E-9 below keeps a value lying right on the half unit from failing through the rounding of
  // pow and the subtraction.
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(given))));
  const long double halfUnit = 0.5L * std::pow(10.0L, exponent - digits + 1);
  return std::fabs(value - given) <= halfUnit * (1 + 1E-9L);
}

// Stricter than ==, which takes 0.0 and -0.0 for equal. The case x^2 relies on it, since its
// second root is stored as -0.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Kept as text because agreesToDigits takes its tolerance from the number of digits written;
// strtod reads the same text where the bits must match, including the sign of "-0".
struct Root {
  std::string re, im;  // exact when exact is set, else to the digits given
};

// One polynomial with the expected course of its factorisation. The lists run in the order the
// factors are split off: passes has one entry per factor, or none where only a range is checked,
// and finalPQ has two. A root left over from an odd degree is no factor, so a cubic has one entry
// in passes and two in finalPQ.
struct WorkedCase {
  const char* name;
  std::vector<double> highestFirst;
  std::vector<long> passes;
  std::vector<std::string> finalPQ;  // p, q of each factor after its last pass
  // Listed in storage order, roots[0] being the root at index 1. The factor x^2 + px + q with p =
  // -3 and q = 2 gives (3 + 1) / 2 = 2 first and (3 - 1) / 2 = 1 second; a complex pair has its
  // positive imaginary part first.
  std::vector<Root> roots;
  // Applies to the roots alone. The values in finalPQ are compared to their written digits in
  // either case.
  bool exact;
};

const std::vector<WorkedCase>& workedCases() {
  static const std::vector<WorkedCase> cases = {
      {"x^2-3x+2", {1, -3, 2}, {2}, {"-3", "2"}, {{"2", "0"}, {"1", "0"}}, true},
      {"x^2+2x+5", {1, 2, 5}, {2}, {"2", "5"}, {{"-1", "2"}, {"-1", "-2"}}, true},
      {"2x^2+4x+10", {2, 4, 10}, {2}, {"2", "5"}, {{"-1", "2"}, {"-1", "-2"}}, true},
      {"x^3-6x^2+11x-6",
       {1, -6, 11, -6},
       {9},
       {"-3", "2"},
       {{"2", "0"}, {"1", "0"}, {"3.0000000000000306", "0"}},
       true},
      {"x^4+1",
       {1, 0, 0, 0, 1},
       {7, 2},
       {"1.4142135623731", "1", "-1.4142135625859", "1.0000000004494"},
       {{"-0.70710678118655", "0.70710678118655"},
        {"-0.70710678118655", "-0.70710678118655"},
        {"0.70710678129296", "0.70710678139793"},
        {"0.70710678129296", "-0.70710678139793"}},
       false},
      {"x^3+2",
       {1, 0, 0, 2},
       {},  // several dozen, checked below
       {"-1.2599210498949", "1.5874010519682"},
       {{"0.62996052494744", "1.0911236359717"},
        {"0.62996052494744", "-1.0911236359717"},
        {"-1.2599210498949", "0"}},
       false},
      {"x^2", {1, 0, 0}, {2}, {"0", "0"}, {{"0", "0"}, {"-0", "0"}}, true},
  };
  return cases;
}

class WorkedResults : public ::testing::TestWithParam<WorkedCase> {};

// Runs the factorisation by itself with a trace, checks its passes, factors and roots, then holds
// findRoots to the same bits. The ASSERT on the counts comes before the loops because they index
// the trace and the expected lists by factor.
TEST_P(WorkedResults, RootsPassesAndFinalFactors) {
  const WorkedCase& c = GetParam();
  const RealArray coefficients = polynomial(c.highestFirst);
  const int degree = static_cast<int>(c.highestFirst.size()) - 1;
  RealArray re{}, im{};
  BairstowTrace trace;
  ASSERT_EQ(bairstowRoots(coefficients, re, im, degree, kEpsilon, kPassCap, &trace), BairstowOutcome::settled);

  if (!c.passes.empty()) {
    ASSERT_EQ(trace.factors, static_cast<int>(c.passes.size()));
    for (int f = 0; f < trace.factors; ++f) EXPECT_EQ(trace.passesPerFactor[f], c.passes[f]);
  } else {
    ASSERT_EQ(trace.factors, 1);
    EXPECT_GE(trace.passesPerFactor[0], 24);
    EXPECT_LT(trace.passesPerFactor[0], 100);
  }
  // The trace holds the passes of all factors in one sequence, so the running sum of the counts,
  // started at -1, is the index of each factor's last pass. For x^4 + 1 with 7 and 2 passes these
  // are 6 and 8.
  int lastPass = -1;
  for (int f = 0; f < trace.factors; ++f) {
    lastPass += static_cast<int>(trace.passesPerFactor[f]);
    ASSERT_LT(lastPass, trace.tracedPasses);
    EXPECT_TRUE(agreesToDigits(trace.passes[lastPass].p, c.finalPQ[2 * f]))
        << "factor " << f << " p " << trace.passes[lastPass].p;
    EXPECT_TRUE(agreesToDigits(trace.passes[lastPass].q, c.finalPQ[2 * f + 1]))
        << "factor " << f << " q " << trace.passes[lastPass].q;
  }

  // Roots are stored from index 1, while the expected list starts at 0.
  for (int k = 1; k <= degree; ++k) {
    const Root& expected = c.roots[k - 1];
    if (c.exact) {
      const double wantRe = std::strtod(expected.re.c_str(), nullptr);
      const double wantIm = std::strtod(expected.im.c_str(), nullptr);
      EXPECT_TRUE(sameBits(re[k], wantRe)) << "root " << k << " real part " << re[k];
      EXPECT_TRUE(sameBits(im[k], wantIm)) << "root " << k << " imaginary part " << im[k];
    } else {
      EXPECT_TRUE(agreesToDigits(re[k], expected.re)) << "root " << k << " " << re[k];
      EXPECT_TRUE(agreesToDigits(im[k], expected.im)) << "root " << k << " " << im[k];
    }
  }

  // findRoots trusts every one of these roots and leaves their bits as the factorisation made them.
  RealArray publicRe{}, publicIm{};
  const std::int16_t d = static_cast<std::int16_t>(degree);
  findRoots(coefficients, publicRe, publicIm, d, kEpsilon);
  for (int k = 1; k <= degree; ++k) {
    EXPECT_TRUE(sameBits(publicRe[k], re[k])) << "root " << k;
    EXPECT_TRUE(sameBits(publicIm[k], im[k])) << "root " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedResults, ::testing::ValuesIn(workedCases()),
                         [](const auto& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and rejects duplicates. "x^2-3x+2" becomes "x_2_3x_2", so a new
                           // case that differs from another only in its signs would clash with it.
                           std::string name;
                           for (const char ch : std::string(param.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Pins the values of each pass, so that a change in the order or rounding of the arithmetic shows
// at the pass where it begins. Each row's p and q are those of the row before plus dp and dq; the
// first row starts from 3.1459 and the square root of 2, as in 3.1459 - 3.142753 = 0.003147.
TEST(PassTable, CubicWithRootsOneTwoThree) {
  struct Row {
    const char *den, *dp, *dq, *p, *q;
  };
  const Row rows[] = {
      {"113.8337872", "-3.142753", "-0.2722238", "0.003146538039", "1.141989806"},
      {"37.19864729", "-1.616941", "0.1650797", "-1.613794144", "1.307069505"},
      {"13.46743799", "-0.8316948", "0.3086966", "-2.445488986", "1.615766154"},
      {"5.557797165", "-0.3961951", "0.2523273", "-2.841684056", "1.868093405"},
      {"2.868116948", "-0.1379971", "0.1132763", "-2.979681122", "1.981369667"},
      {"2.104108649", "-0.01990616", "0.01823425", "-2.999587278", "1.999603915"},
      {"2.002080587", "-4.125483E-4", "3.959145E-4", "-2.999999826", "1.999999830"},
      {"2.000000872", "-1.736271E-7", "1.701960E-7", "-3.000000000", "2.000000000"},
  };
  RealArray re{}, im{};
  BairstowTrace trace;
  ASSERT_EQ(bairstowRoots(polynomial({1, -6, 11, -6}), re, im, 3, kEpsilon, kPassCap, &trace), BairstowOutcome::settled);
  ASSERT_EQ(trace.tracedPasses, 9);
  for (int i = 0; i < 8; ++i) {
    const PassValues& v = trace.passes[i];
    EXPECT_TRUE(agreesToDigits(v.den, rows[i].den)) << "pass " << i + 1 << " den " << v.den;
    EXPECT_TRUE(agreesToDigits(v.dp, rows[i].dp)) << "pass " << i + 1 << " dp " << v.dp;
    EXPECT_TRUE(agreesToDigits(v.dq, rows[i].dq)) << "pass " << i + 1 << " dq " << v.dq;
    EXPECT_TRUE(agreesToDigits(v.p, rows[i].p)) << "pass " << i + 1 << " p " << v.p;
    EXPECT_TRUE(agreesToDigits(v.q, rows[i].q)) << "pass " << i + 1 << " q " << v.q;
  }
  // In the ninth pass the corrections are only rounding residue, so they are bounded instead of
  // compared digit by digit, while p and q must be exactly -3 and 2. With the formulas in
  // firstPass, these values give C(2) = 0, B(3) = 0 and C(3) = -2, hence den = 0 - (-2 - 0) * 1 =
  // 2.
  const PassValues& last = trace.passes[8];
  EXPECT_TRUE(agreesToDigits(last.den, "2.000000000"));
  EXPECT_LT(std::fabs(last.dp), 1E-13);
  EXPECT_LT(std::fabs(last.dq), 1E-13);
  EXPECT_EQ(last.p, -3.0);
  EXPECT_EQ(last.q, 2.0);
}

// The first pass of a quintic, written out from the formulas with T as the intermediate type.
template <class T>
PassValues firstPass(const RealArray& c, int m) {
  // Indices start at 1 with the highest power, so Q[1] is the leading coefficient and Q[m + 1] the
  // constant. B is the division of Q by x^2 + px + q, and C the same recurrence applied to B. B[1]
  // is set to 1 without looking at Q[1], so the polynomial must have the leading coefficient 1; m
  // must be at least 2 for C[m - 2] to exist.
  double Q[kWorkCapacity], B[kWorkCapacity], C[kWorkCapacity];
  for (int k = 0; k <= m; ++k) Q[m - k + 1] = c[k];
  const double p = 3.1459, q = 1.4142135623730951;
  // The zeros at index 0 let k = 2 use the general formula, although it has no q term yet.
  B[0] = C[0] = 0;
  B[1] = C[1] = 1;
  for (int k = 2; k <= m + 1; ++k) {
    // T{...} on one operand of each product makes the whole expression run in T, and the cast
    // rounds once, at the store. Without the braces, products of two doubles would already be
    // rounded to double and both instantiations could agree.
    B[k] = static_cast<double>(T{Q[k]} - T{B[k - 1]} * p - T{B[k - 2]} * q);
    C[k] = static_cast<double>(T{B[k]} - T{C[k - 1]} * p - T{C[k - 2]} * q);
  }
  // den, dp and dq are each rounded to double before they are used again, so the divisions take
  // the rounded den and the sums in the return the rounded corrections. Keeping them in T would
  // change the last bits.
  const double den = static_cast<double>(T{C[m - 1]} * C[m - 1] - (T{C[m]} - B[m]) * C[m - 2]);
  const double dp = static_cast<double>((T{B[m]} * C[m - 1] - T{B[m + 1]} * C[m - 2]) / den);
  const double dq = static_cast<double>((T{B[m + 1]} * C[m - 1] - (T{C[m]} - B[m]) * B[m]) / den);
  return {den, dp, dq, static_cast<double>(T{p} + dp), static_cast<double>(T{q} + dq)};
}

TEST(PassTable, IntermediatesHaveTheExtendedSignificand) {
  const RealArray c = polynomial({1, -0.3, 2.7, 1.1, -4.9, 0.77});
  const PassValues extended = firstPass<long double>(c, 5);
  const PassValues plain = firstPass<double>(c, 5);
  // The case tells the two arithmetics apart.
  ASSERT_NE(std::memcmp(&extended, &plain, sizeof extended), 0);
  RealArray re{}, im{};
  BairstowTrace trace;
  // A cap of one pass is enough, as only the first is compared; the outcome is therefore not
  // checked.
  bairstowRoots(c, re, im, 5, kEpsilon, 1, &trace);
  ASSERT_GE(trace.tracedPasses, 1);
  const PassValues& v = trace.passes[0];
  EXPECT_TRUE(sameBits(v.den, extended.den));
  EXPECT_TRUE(sameBits(v.dp, extended.dp));
  EXPECT_TRUE(sameBits(v.dq, extended.dq));
  EXPECT_TRUE(sameBits(v.p, extended.p));
  EXPECT_TRUE(sameBits(v.q, extended.q));
}

// The x87 precision control set to 53 bits for as long as it lives, then given back.
struct DoublePrecisionControl {
  fpu_control_t saved = 0;
  DoublePrecisionControl() {
    _FPU_GETCW(saved);
    fpu_control_t word = static_cast<fpu_control_t>((saved & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    _FPU_SETCW(word);
  }
  ~DoublePrecisionControl() { _FPU_SETCW(saved); }
  DoublePrecisionControl(const DoublePrecisionControl&) = delete;
  DoublePrecisionControl& operator=(const DoublePrecisionControl&) = delete;
};

// findRoots iterates on a thread of its own: its roots have the bits of the caller's arithmetic,
// whatever the thread had when it started. Under a 53-bit precision control the settled roots are
// others, and findRoots keeps those where they show their rows.
TEST(PassTable, FindRootsIteratesInTheCallersArithmetic) {
  const RealArray c = polynomial({1, -0.3, 2.7, 1.1, -4.9, 0.77});
  RealArray re{}, im{};
  findRoots(c, re, im, 5, kEpsilon);  // the thread starts, if it has not yet, in the usual arithmetic
  RealArray extendedRe{}, extendedIm{};
  ASSERT_EQ(bairstowRoots(c, extendedRe, extendedIm, 5, kEpsilon, kPassCap, nullptr), BairstowOutcome::settled);
  RealArray doubleRe{}, doubleIm{};
  {
    const DoublePrecisionControl control;
    ASSERT_EQ(bairstowRoots(c, doubleRe, doubleIm, 5, kEpsilon, kPassCap, nullptr), BairstowOutcome::settled);
    findRoots(c, re, im, 5, kEpsilon);
  }
  ASSERT_NE(std::memcmp(&doubleRe[1], &extendedRe[1], 5 * sizeof(double)), 0) << "the case tells them apart";
  for (int k = 1; k <= 5; ++k) {
    EXPECT_TRUE(sameBits(re[k], doubleRe[k])) << "root " << k;
    EXPECT_TRUE(sameBits(im[k], doubleIm[k])) << "root " << k;
  }
}

// For degree 2 the formulas of firstPass reduce to den = C(1)^2 = 1, dp = Q(2) - p and dq = Q(3) -
// q, whatever the start: -3 - 3.1459 = -6.1459 and 2 - 1.4142135624 = 0.5857864376. The second
// pass is still needed, because a factor settles on the size of its corrections and those of the
// first are large.
TEST(PassTable, QuadraticLandsOnItsCoefficientsInOnePass) {
  RealArray re{}, im{};
  BairstowTrace trace;
  ASSERT_EQ(bairstowRoots(polynomial({1, -3, 2}), re, im, 2, kEpsilon, kPassCap, &trace), BairstowOutcome::settled);
  ASSERT_EQ(trace.tracedPasses, 2);
  EXPECT_EQ(trace.passes[0].den, 1.0);
  EXPECT_TRUE(agreesToDigits(trace.passes[0].dp, "-6.145900000"));
  EXPECT_TRUE(agreesToDigits(trace.passes[0].dq, "0.5857864376"));
  EXPECT_EQ(trace.passes[0].p, -3.0);
  EXPECT_EQ(trace.passes[1].den, 1.0);
  EXPECT_EQ(trace.passes[1].dp, 0.0);
  EXPECT_LT(std::fabs(trace.passes[1].dq), 1E-15);
}

// Fixes the convergence test as "at most epsilon": with the bound equal to the remaining
// correction two passes suffice, and with the next smaller double a further pass must follow.
TEST(PassTable, CorrectionEqualToEpsilonHasConverged) {
  // The second pass of x^2 - 3x + 2 leaves dq = 2^-51 and dp = 0.
  RealArray re{}, im{};
  BairstowTrace atBound;
  const double bound = std::ldexp(1.0, -51);
  ASSERT_EQ(bairstowRoots(polynomial({1, -3, 2}), re, im, 2, bound, kPassCap, &atBound), BairstowOutcome::settled);
  // Guards the premise: if the second correction were no longer exactly the bound, the two runs
  // would say nothing about equality.
  ASSERT_EQ(std::fabs(atBound.passes[1].dq), bound);
  EXPECT_EQ(atBound.passesPerFactor[0], 2);

  BairstowTrace belowBound;
  const double below = std::nextafter(bound, 0.0);
  ASSERT_EQ(bairstowRoots(polynomial({1, -3, 2}), re, im, 2, below, kPassCap, &belowBound), BairstowOutcome::settled);
  EXPECT_GT(belowBound.passesPerFactor[0], 2);
}

TEST(PassTable, EveryFactorStartsFromTheSameValues) {
  // x^4 + 1: the first pass of each factor starts from p = 3.1459, q = sqrt 2, so the second
  // factor's first corrections are measured from those values too.
  RealArray re{}, im{};
  BairstowTrace trace;
  ASSERT_EQ(bairstowRoots(polynomial({1, 0, 0, 0, 1}), re, im, 4, kEpsilon, kPassCap, &trace), BairstowOutcome::settled);
  ASSERT_EQ(trace.factors, 2);
  const PassValues& first = trace.passes[0];
  // The first factor's passes fill the indices from 0 up to its count less one, so the count
  // itself is the index of the second factor's first pass.
  const PassValues& secondFactor = trace.passes[trace.passesPerFactor[0]];
  // p and q after a pass are the start values plus the corrections, up to one rounding.
  EXPECT_NEAR(first.p - first.dp, 3.1459, 1E-14);
  EXPECT_NEAR(first.q - first.dq, 1.4142135623730951, 1E-14);
  EXPECT_NEAR(secondFactor.p - secondFactor.dp, 3.1459, 1E-14);
  EXPECT_NEAR(secondFactor.q - secondFactor.dq, 1.4142135623730951, 1E-14);
}

// 2p - 2 with p = 3.1459 makes C(2) = -2; with a linear coefficient of 1.25 * 2^53 the constant
// term q is absorbed in C(3), so that den = C(2)^2 - (C(3) - B(3)) = 4 - 4 = 0. The constant term
// decides the numerator of dp.
constexpr double kDenZeroSquare = 0x1.12acd9e83e426p+2;  // 2 * 3.1459 - 2
// Doubles between 2^53 and 2^54 lie 2 apart. C(3) = B(3) + 2p - q = B(3) + 4.8776 therefore rounds
// to B(3) + 4, which is where the exact 4 in den comes from; a smaller coefficient would keep more
// of the fraction and den would not vanish.
constexpr double kDenZeroLinear = 0x1.4p+53;
// Makes the numerator of dp, B(3) C(2) - B(4) C(1), zero as well. With C(2) = -2 and C(1) = 1 that
// needs B(4) = -2 B(3), which a constant of about (p - 2) * kDenZeroLinear = 1.1459 * 1.25 * 2^53
// = 1.432375 * 2^53 brings about.
constexpr double kDpNumeratorZero = 0x1.6eb020c49ba5cp+53;

// Polynomials on which the fixed arithmetic has no result (a value beyond the double range, a
// zero denominator): their roots still come, from the exact stage, in its order.
struct NoResultCase {
  const char* name;
  std::vector<double> highestFirst;
  // What bairstowRoots reports by itself. findRoots is expected to return the roots below all the
  // same, without raising an error.
  BairstowOutcome outcome;
  std::vector<std::pair<double, double>> roots;  // as findRoots stores them
};

class NoResult : public ::testing::TestWithParam<NoResultCase> {};

TEST_P(NoResult, GivesTheExactRoots) {
  const NoResultCase& c = GetParam();
  const RealArray coefficients = polynomial(c.highestFirst);
  const std::int16_t degree = static_cast<std::int16_t>(c.highestFirst.size() - 1);
  RealArray re{}, im{};
  EXPECT_EQ(bairstowRoots(coefficients, re, im, degree, kEpsilon, kPassCap, nullptr), c.outcome);
  // Overwrites whatever the direct call left, so the roots compared below can only come from
  // findRoots. The elements at 0 and degree + 1 must still hold 7.5 afterwards.
  re.fill(7.5);
  im.fill(7.5);
  findRoots(coefficients, re, im, degree, kEpsilon);
  ASSERT_EQ(c.roots.size(), static_cast<std::size_t>(degree));
  for (int k = 1; k <= degree; ++k) {
    EXPECT_EQ(re[k], c.roots[k - 1].first) << "root " << k;
    EXPECT_EQ(im[k], c.roots[k - 1].second) << "root " << k;
  }
  EXPECT_EQ(re[0], 7.5);
  EXPECT_EQ(re[degree + 1], 7.5);
}

// With a zero constant the cubic is x times x^2 + kDenZeroSquare x + kDenZeroLinear, whose pair
// has the real part -kDenZeroSquare / 2 and the imaginary part sqrt(kDenZeroLinear - (kDenZeroSquare / 2)^2);
// the constant 1 adds the root -1 / kDenZeroLinear, nearly.
INSTANTIATE_TEST_SUITE_P(
    Table, NoResult,
    ::testing::Values(
        NoResultCase{"HugeRatioInTheNormalisation", {1E-300, 0, 1E300},
                     BairstowOutcome::outOfRange, {{0.0, 1E300}, {0.0, -1E300}}},
        NoResultCase{"HugeLinearCoefficient", {1, 1E300, 1},
                     BairstowOutcome::outOfRange, {{-1E-300, 0.0}, {-1E300, 0.0}}},
        NoResultCase{"ZeroOverZero",
                     {1, kDenZeroSquare, kDenZeroLinear, kDpNumeratorZero},
                     BairstowOutcome::zeroDenominator,
                     {{-0x1.92acd9e83e426p+0, 0x1.94c583ada5b51p+26},
                      {-0x1.92acd9e83e426p+0, -0x1.94c583ada5b51p+26},
                      {-0x1.2559b3d07c84bp+0, 0.0}}},
        NoResultCase{"NonZeroOverZero", {1, kDenZeroSquare, kDenZeroLinear, 1},
                     BairstowOutcome::zeroDenominator,
                     {{-0x1.12acd9e83e426p+1, 0x1.94c583ada5b51p+26}, {-0x1.12acd9e83e426p+1, -0x1.94c583ada5b51p+26}, {-0x1.999999999999ap-54, 0.0}}},
        NoResultCase{"NonZeroOverZeroWithZeroConstant", {1, kDenZeroSquare, kDenZeroLinear, 0},
                     BairstowOutcome::zeroDenominator, {{-0x1.12acd9e83e426p+1, 0x1.94c583ada5b51p+26}, {-0x1.12acd9e83e426p+1, -0x1.94c583ada5b51p+26}, {0.0, 0.0}}},
        NoResultCase{"RecurrenceBeyondTheDoubleRange", {1, 0, 1E300, 0, 1E300},
                     BairstowOutcome::outOfRange,
                     {{0.0, 1E150}, {0.0, -1E150}, {0.0, 1.0}, {0.0, -1.0}}}),
    [](const auto& param) { return std::string(param.param.name); });

// The failure must be all or nothing: the root 0 could be stored, but as -1E600 cannot, no element
// of either array may change.
TEST(Failures, ARootBeyondTheDoubleRangeIsOverflow) {
  // 1E-300 x^2 + 1E300 x has the roots 0 and -1E600.
  RealArray re, im;
  re.fill(7.5);
  im.fill(7.5);
  try {
    findRoots(polynomial({1E-300, 1E300, 0}), re, im, 2, kEpsilon);
    // Reached only when findRoots returns normally. An exception of another type is not caught
    // here and fails the test through GoogleTest.
    FAIL() << "no error raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kOverflow);
  }
  for (int k = 0; k < kArrayCapacity; ++k) {
    EXPECT_EQ(re[k], 7.5);
    EXPECT_EQ(im[k], 7.5);
  }
}

TEST(Failures, AnImaginaryPartBeyondTheDoubleRangeIsOverflow) {
  // 5E-324 x^2 + 1E308 has the roots +-4.47E315 i: real parts 0, imaginary parts beyond the range.
  RealArray re, im;
  re.fill(7.5);
  im.fill(7.5);
  try {
    findRoots(polynomial({5E-324, 0, 1E308}), re, im, 2, kEpsilon);
    FAIL() << "no error raised";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kOverflow);
  }
  EXPECT_EQ(re[1], 7.5);
  EXPECT_EQ(im[1], 7.5);
}

TEST(Failures, ZeroOverZeroHappensInTheFirstPass) {
  RealArray re{}, im{};
  BairstowTrace trace;
  EXPECT_EQ(bairstowRoots(polynomial({1, kDenZeroSquare, kDenZeroLinear, kDpNumeratorZero}), re,
                          im, 3, kEpsilon, kPassCap, &trace),
            BairstowOutcome::zeroDenominator);
  // A pass that meets a zero denominator leaves no entry in the trace, so a count of 0 means that
  // the very first pass met it.
  EXPECT_EQ(trace.tracedPasses, 0);
}

TEST(Arguments, OnlyRootsOneToDegreeAreWritten) {
  for (const int degree : {2, 3, 10, 20}) {
    RealArray coefficients{};
    for (int k = 0; k <= degree; ++k) coefficients[k] = 1.0 + 0.25 * k;
    for (int k = degree + 1; k < kArrayCapacity; ++k) coefficients[k] = -99.0;
    const RealArray coefficientsBefore = coefficients;
    RealArray re, im;
    // Filled with -0.0 and compared by bits, so that even a stray store of 0.0 outside the range 1
    // to degree is noticed.
    re.fill(-0.0);
    im.fill(123.0);
    const std::int16_t d = static_cast<std::int16_t>(degree);
    const double epsilon = kEpsilon;
    findRoots(coefficients, re, im, d, epsilon);
    EXPECT_EQ(std::memcmp(&coefficients, &coefficientsBefore, sizeof coefficients), 0);
    EXPECT_EQ(d, degree);
    EXPECT_EQ(epsilon, kEpsilon);
    EXPECT_TRUE(sameBits(re[0], -0.0));
    EXPECT_EQ(im[0], 123.0);
    for (int k = degree + 1; k < kArrayCapacity; ++k) {
      EXPECT_TRUE(sameBits(re[k], -0.0)) << "degree " << degree << " element " << k;
      EXPECT_EQ(im[k], 123.0) << "degree " << degree << " element " << k;
    }
    for (int k = 1; k <= degree; ++k) {
      // The coefficients are positive and grow with the power, which keeps every root inside the
      // unit circle. No root can then have the imaginary part 123, and finding it means the
      // element was not written.
      EXPECT_NE(im[k], 123.0) << "degree " << degree << " root " << k << " not written";
    }
  }
}

TEST(Arguments, LeadingCoefficientOneIsNotDivided) {
  // 2x^2 + 4x + 10 normalises to the same polynomial as x^2 + 2x + 5: same bits.
  RealArray re1{}, im1{}, re2{}, im2{};
  // Dividing 4 and 10 by 2 is exact, which is why equal bits can be demanded. A leading
  // coefficient whose division rounds would give a slightly different polynomial, and its roots
  // need not match bit for bit.
  const std::int16_t two = 2;
  findRoots(polynomial({2, 4, 10}), re1, im1, two, kEpsilon);
  findRoots(polynomial({1, 2, 5}), re2, im2, two, kEpsilon);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_TRUE(sameBits(re1[k], re2[k]));
    EXPECT_TRUE(sameBits(im1[k], im2[k]));
  }
}

}  // namespace
