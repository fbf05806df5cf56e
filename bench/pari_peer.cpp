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

std::vector<PeerRoot> pariRoots(const ExactStageArray& coefficients, int degree, long bits) {
  startPari();
  std::vector<PeerRoot> out;
  const pari_sp top = avma;
  pari_CATCH(CATCH_ALL) {
    out.clear();
  }
  pari_TRY {
    GEN polynomial = cgetg(degree + 3, t_POL);
    polynomial[1] = evalsigne(1) | evalvarn(0);
    for (int k = 0; k <= degree; ++k) gel(polynomial, k + 2) = toRational(coefficients[k]);
    const GEN found = roots(polynomial, nbits2prec(bits));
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
