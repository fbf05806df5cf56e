// PARI's polroots on exact rational coefficients.
#include <pari/pari.h>

#include <limits>

#include "rootfinder_peers.h"

namespace {

void startPari() {
  static const bool started = [] {
    // No signal handlers, and GMP's allocator left to the other libraries of the process.
    pari_init_opts(std::size_t{64} << 20, 0, INIT_JMPm | INIT_DFTm | INIT_noINTGMPm);
    return true;
  }();
  (void)started;
}

GEN toRational(const ExactStageCoefficient& c) {
  GEN x = stoi(c.significand);
  if (c.decimalExponent >= 0) {
    x = mulii(x, powuu(10, static_cast<ulong>(c.decimalExponent)));
  } else {
    x = gdiv(x, powuu(10, static_cast<ulong>(-c.decimalExponent)));
  }
  return gmul2n(x, c.binaryExponent);
}

// The double a part shows: the nearest, and for a part that is not 0 but whose nearest double is,
// the smallest double of its sign (the table shows the minus of a negative part however small).
double shownDouble(GEN x) {
  const double d = gtodouble(x);
  if (d != 0.0 || gequal0(x)) return d + 0.0;
  const double smallest = std::numeric_limits<double>::denorm_min();
  return gsigne(x) > 0 ? smallest : -smallest;
}

}  // namespace

namespace {

GEN exactPolynomial(const ExactStageArray& coefficients, int degree) {
  GEN polynomial = cgetg(degree + 3, t_POL);
  polynomial[1] = evalsigne(1) | evalvarn(0);
  for (int k = 0; k <= degree; ++k) gel(polynomial, k + 2) = toRational(coefficients[k]);
  return polynomial;
}

}  // namespace

std::vector<PeerRoot> pariRoots(const ExactStageArray& coefficients, int degree, long bits) {
  startPari();
  std::vector<PeerRoot> out;
  const pari_sp top = avma;
  pari_CATCH(CATCH_ALL) {
    out.clear();
  }
  pari_TRY {
    const GEN found = roots(exactPolynomial(coefficients, degree), nbits2prec(bits));
    for (long k = 1; k < lg(found); ++k) {
      const GEN z = gel(found, k);
      if (typ(z) == t_COMPLEX) {
        out.push_back({shownDouble(gel(z, 1)), shownDouble(gel(z, 2))});
      } else {
        out.push_back({shownDouble(z), 0.0});
      }
    }
  }
  pari_ENDCATCH;
  set_avma(top);
  return out;
}

std::vector<PeerRoot> pariImaginaryAxisRoots(const ExactStageArray& coefficients, int degree, long bits) {
  startPari();
  std::vector<PeerRoot> out;
  if (degree % 2 != 0) return out;
  for (int k = 1; k <= degree; k += 2) {
    if (coefficients[k].significand != 0) return out;
  }
  const pari_sp top = avma;
  pari_CATCH(CATCH_ALL) {
    out.clear();
  }
  pari_TRY {
    // p(x) = q(x^2): q's real roots, certified and counted with their multiplicity.
    ExactStageArray even{};
    for (int k = 0; k <= degree / 2; ++k) even[k] = coefficients[2 * k];
    const GEN found = realroots(exactPolynomial(even, degree / 2), nullptr, nbits2prec(bits));
    if (lg(found) - 1 == degree / 2) {
      for (long k = 1; k < lg(found); ++k) {
        const GEN w = gel(found, k);
        if (gsigne(w) >= 0) {
          out.clear();
          break;
        }
        const double y = shownDouble(gsqrt(gneg(w), nbits2prec(bits)));
        out.push_back({0.0, y});
        out.push_back({0.0, -y});
      }
    }
  }
  pari_ENDCATCH;
  set_avma(top);
  return out;
}
