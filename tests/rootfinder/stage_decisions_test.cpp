// The inputs that need one decision of the exact stage each: their rows against PARI/GP's roots
// (polroots at 3,000 digits on the exact rational polynomial, real roots counted by polsturm),
// stored as the nearest doubles; and, through the count the stage of the tests' build keeps of the
// regions its budget left open, that a proof is given where one exists (an exact tie, a real part
// exactly 0) rather than the rows being right by chance at the end of the budget.
#include <dlfcn.h>
#include <link.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "failures.h"
#include "polynomial_symmetry.h"
#include "root_rows.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"

namespace {

struct StoredCase {
  const char* name;
  std::vector<ExactNumber> lowestFirst;
  std::vector<std::pair<double, double>> truth;  // PARI's roots as nearest doubles
};

void PrintTo(const StoredCase& c, std::ostream* out) { *out << c.name; }

class StoredRows : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredRows, EveryRowIsPari) {
  const StoredCase& c = GetParam();
  const int degree = static_cast<int>(c.lowestFirst.size()) - 1;
  RealArray coefficients{}, re{}, im{};
  ExactArray exact{};
  for (int k = 0; k <= degree; ++k) {
    exact[k] = c.lowestFirst[static_cast<std::size_t>(k)];
    coefficients[k] = typedValue(exact[k]);
  }
  findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(degree), kEpsilon);
  EXPECT_TRUE(showsTheTrueRows(c.truth, re, im, degree, kEpsilon));
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredRows,
    ::testing::Values(
        // -7E212 twice and seven tiny roots, once error 6: the zoom at the isolation cap.
        StoredCase{"DoubleRootAtMinusSevenTimesTenToThe212",
                   {{-7, 46}, {4, 76}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {-49, 125}, {-14, -87}, {-1, -299}},
                   {{-0x1.0a271f2a177a5p+707, 0}, {-0x1.0a271f2a177a5p+707, 0}, {-0x1.345c0043f7579p-28, 0},
                    {0x1.1bf427f0e4a4cp-99, 0}, {0x1.345c0043f7579p-28, 0},
                    {-0x1.345c0043f7579p-29, -0x1.0b0c0bd88a258p-28}, {-0x1.345c0043f7579p-29, 0x1.0b0c0bd88a258p-28},
                    {0x1.345c0043f7579p-29, -0x1.0b0c0bd88a258p-28}, {0x1.345c0043f7579p-29, 0x1.0b0c0bd88a258p-28}}},
        // A pair of modulus 2.8E297 whose real part, some -2.3E-1191, is negative: its ball at the
        // last precision still holds 0, and the disc shrunk in exact local coordinates shows the sign.
        StoredCase{"PairWithARealPartFarBelowTheRange",
                   {{847, 278}, {932, 216}, {45, 205}, {-154, -30}, {-783, 13}, {15, -314}, {0, 0}, {0, 0},
                    {410, 280}, {0, 0}, {517, -315}},
                   {{-0x1.23412b9d39bb9p-1, -0x1.e290fdf1d090ap-3}, {-0x1.23412b9d39bb9p-1, 0x1.e290fdf1d090ap-3},
                    {0x1.23412b9d39bb9p-1, -0x1.e290fdf1d090ap-3}, {0x1.23412b9d39bb9p-1, 0x1.e290fdf1d090ap-3},
                    {-0x1.e290fdf1d090ap-3, -0x1.23412b9d39bb9p-1}, {-0x1.e290fdf1d090ap-3, 0x1.23412b9d39bb9p-1},
                    {0x1.e290fdf1d090ap-3, -0x1.23412b9d39bb9p-1}, {0x1.e290fdf1d090ap-3, 0x1.23412b9d39bb9p-1},
                    {-0x0.0000000000001p-1022, -0x1.139500621d17ap+988},
                    {-0x0.0000000000001p-1022, 0x1.139500621d17ap+988}}},
        StoredCase{"SmallPairWithARealPartFarBelowTheRange",
                   {{579, -274}, {0, 0}, {682876894196043431, 208}, {0, 0}, {283256257326765577, 56}, {0, 0},
                    {945, -95}, {-583, -15}, {-162475178145802223, -29}},
                   {{-0x1.79c71de0691fap+131, 0}, {0x1.79c71de0691fap+131, 0},
                    {-0x0.0000000000001p-1022, -0x1.4d916c3fa3b91p-826},
                    {-0x0.0000000000001p-1022, 0x1.4d916c3fa3b91p-826},
                    {0x1.79c71de0691fap+130, -0x1.472a48ad5cf56p+131}, {0x1.79c71de0691fap+130, 0x1.472a48ad5cf56p+131},
                    {-0x1.79c71de0691fap+130, -0x1.472a48ad5cf56p+131},
                    {-0x1.79c71de0691fap+130, 0x1.472a48ad5cf56p+131}}}),
    [](const auto& param) { return std::string(param.param.name); });

// The count of regions left open by the last call of the stage loaded, which the tests' build of
// the stage exports. The stage is loaded from a descriptor, so it is found among the loaded objects
// by the symbol it exports, each looked up by the name it was loaded under.
int openRegionsOfLastCall() {
  exactStageRoots();  // loaded
  int open = -1;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* result) {
        if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
        void* object = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
        if (object == nullptr) return 0;
        const auto count = reinterpret_cast<int (*)()>(dlsym(object, "wurzelixExactStageOpenRegions"));
        if (count != nullptr) *static_cast<int*>(result) = count();
        dlclose(object);
        return count != nullptr ? 1 : 0;
      },
      &open);
  return open;
}

struct ProvenCase {
  const char* name;
  std::vector<ExactNumber> lowestFirst;
};

void PrintTo(const ProvenCase& c, std::ostream* out) { *out << c.name; }

class ProvenRows : public ::testing::TestWithParam<ProvenCase> {};

TEST_P(ProvenRows, NoRegionIsLeftToTheEndOfTheBudget) {
  const ProvenCase& c = GetParam();
  const int degree = static_cast<int>(c.lowestFirst.size()) - 1;
  ExactStageArray stage{};
  for (int k = 0; k <= degree; ++k) {
    const ExactNumber& e = c.lowestFirst[static_cast<std::size_t>(k)];
    stage[k] = ExactStageCoefficient{e.digits, e.exponent, 0};
  }
  exactRoots(stage, degree);
  EXPECT_EQ(openRegionsOfLastCall(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProvenRows,
    ::testing::Values(
        // Real roots exactly at the midpoint of two doubles: 2^53 + 1 (beside x^2 + 1, so that the
        // quadratic formula does not give it) and 8E23 = 2^26 times an odd number, a tie at its size.
        ProvenCase{"RootTwoToThe53PlusOne", {{-9007199254740993, 0}, {1, 0}, {-9007199254740993, 0}, {1, 0}}},
        ProvenCase{"RootEightTimesTenToThe23", {{-8, 23}, {1, 0}, {-8, 23}, {1, 0}}},
        // Roots on the imaginary axis: their real parts are exactly 0, which no ball pins.
        ProvenCase{"XToTheFourPlusFiveXSquaredPlusFour", {{4, 0}, {0, 0}, {5, 0}, {0, 0}, {1, 0}}},
        ProvenCase{"XToTheSixPlusOne", {{1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}},
        // Roots on the imaginary axis, one of them at 5E22 i, exactly the midpoint of two doubles:
        // its ball pins the even one only at the cap of the precisions.
        ProvenCase{"ImaginaryRootOnAMidpoint",
                   {{324, -127}, {0, 0}, {2025, 191}, {0, 0}, {8125, 145}, {0, 0}, {1, 101}}},
        // Two pairs 1E-60 i and -1E-60 i on the imaginary axis, each some 1E-480 of its size across,
        // too fine for the precisions: proven on the axis in the zoom's discs.
        ProvenCase{"PairsOnTheImaginaryAxisFinerThanThePrecision",
                   {{1, 60}, {0, 0}, {2, 180}, {0, 0}, {1, 300}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, -300}}},
        // The cluster family reversed: the members of the double root at -2E290 parted and proven.
        ProvenCase{"DoubleRootAtMinusTwoTimesTenToThe290",
                   {{-1, -200}, {0, 0}, {0, 0}, {16, 302}, {16, 12}, {4, -278}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
