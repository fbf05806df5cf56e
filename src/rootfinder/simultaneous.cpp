// Aberth-Ehrlich iteration in long double complex arithmetic on the original polynomial: the check
// and refinement of settled roots, and the whole solution when a factor never settles.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "failures.h"
#include "rootfinder_internal.h"

namespace {

using Wide = long double;

// Complex arithmetic kept inline and free of the library's NaN recovery: every operand is finite.
struct Cx {
  Wide re, im;
};
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator*(Wide s, Cx a) { return {s * a.re, s * a.im}; }
inline Wide norm2(Cx a) { return a.re * a.re + a.im * a.im; }
inline Cx conj(Cx a) { return {a.re, -a.im}; }
inline Cx inverse(Cx a) {
  const Wide n = norm2(a);
  return {a.re / n, -a.im / n};
}
inline Cx operator/(Cx a, Cx b) { return a * inverse(b); }

// The polynomial a[0] + a[1] x + ... + a[n] x^n with a[n] != 0.
struct Poly {
  int n;
  Wide a[kWorkCapacity];
};

Poly polyOf(const RealArray& coefficients, int degree) {
  Poly f;
  f.n = degree;
  for (int k = 0; k <= degree; ++k) f.a[k] = coefficients[k];
  return f;
}

// Horner's rule leaves an error of up to 2n rounding units of sum |a_k| |z|^k, mostly far less.
// A root stops below two units, or below the worst case once |P| no longer falls.
constexpr Wide kUnitRoundoff = LDBL_EPSILON / 2;

// P at z, seen through the polynomial's scale: for |z| > 1 the reversed polynomial at w = 1/z,
// R(w) = P(z) / z^n, so that no power of z overflows.
struct Evaluation {
  Cx value;       // P(z), or R(w) for |z| > 1
  Cx derivative;  // P'(z), or n R(w) - w R'(w) for |z| > 1 (then P'(z) = z^(n-1) times it)
  Wide bound;     // sum |a_k| |z|^k in the same scale, when asked for
  bool reversed;
};

Evaluation evaluate(const Poly& f, Cx z, bool withBound) {
  Evaluation e{};
  const Wide r2 = norm2(z);
  e.reversed = r2 > 1;
  const Cx x = e.reversed ? inverse(z) : z;
  const Wide r = withBound ? std::sqrt(norm2(x)) : 0;
  const int n = f.n;
  // Coefficients highest power first for P, lowest first for R.
  const int first = e.reversed ? 0 : n;
  const int direction = e.reversed ? 1 : -1;
  Cx value{f.a[first], 0};
  Cx derivative{0, 0};
  Wide bound = std::fabs(f.a[first]);
  for (int i = 1, k = first + direction; i <= n; ++i, k += direction) {
    derivative = derivative * x + value;
    value = value * x + Cx{f.a[k], 0};
    if (withBound) bound = bound * r + std::fabs(f.a[k]);
  }
  e.value = value;
  // P'(z) = z^(n-1) (n R(w) - w R'(w)).
  e.derivative = e.reversed ? Wide(n) * value - x * derivative : derivative;
  e.bound = bound;
  return e;
}

// |P(z)|^2 below (units rounding units of sum |a_k| |z|^k)^2.
bool withinRounding(const Evaluation& e, Wide units) {
  const Wide tolerance = units * kUnitRoundoff * e.bound;
  return norm2(e.value) <= tolerance * tolerance;
}

// P'(z) / P(z), the reciprocal of the Newton correction. Requires P(z) != 0.
Cx newtonInverse(const Evaluation& e, Cx z) {
  if (!e.reversed) return e.derivative / e.value;
  // P'/P = (n R - w R') / (z R).
  return e.derivative / (z * e.value);
}

// log |P(z)| from the evaluation e at z, finite for any finite z; minus infinity at an exact zero.
Wide logAbs(const Poly& f, Cx z, const Evaluation& e) {
  const Wide scale = e.reversed ? Wide(f.n) * 0.5L * std::log(norm2(z)) : 0;
  return scale + 0.5L * std::log(norm2(e.value));
}

Wide logAbs(const Poly& f, Cx z) { return logAbs(f, z, evaluate(f, z, false)); }

// Aberth-Ehrlich iteration on the roots z[0..count-1] of f, moving only those marked; the others
// stay as anchors that the moving roots are kept apart from. A root stops once |P| is at the level
// of its rounding error or its step no longer changes it.
void aberth(const Poly& f, Cx* z, int count, const bool* moving) {
  constexpr int kMaxIterations = 500;
  bool active[kWorkCapacity];
  Wide last[kWorkCapacity];
  for (int j = 0; j < count; ++j) {
    active[j] = moving[j];
    last[j] = HUGE_VALL;
  }
  const Wide worstCase = Wide(2 * f.n + 2);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    bool anyActive = false;
    for (int j = 0; j < count; ++j) {
      if (!active[j]) continue;
      const Evaluation e = evaluate(f, z[j], true);
      const Wide size = norm2(e.value);
      if (size == 0 || withinRounding(e, 2) || (size >= last[j] && withinRounding(e, worstCase))) {
        active[j] = false;
        continue;
      }
      last[j] = size;
      Cx sum{0, 0};
      for (int k = 0; k < count; ++k) {
        if (k == j) continue;
        const Cx difference = z[j] - z[k];
        if (norm2(difference) != 0) sum = sum + inverse(difference);
      }
      const Cx denominator = newtonInverse(e, z[j]) - sum;
      const Wide d2 = norm2(denominator);
      if (!(d2 > 0) || !std::isfinite(d2)) {
        active[j] = false;
        continue;
      }
      const Cx step = inverse(denominator);
      const Cx next = z[j] - step;
      if (!std::isfinite(next.re) || !std::isfinite(next.im)) {
        active[j] = false;
        continue;
      }
      anyActive = true;
      if (norm2(step) <= kUnitRoundoff * kUnitRoundoff * norm2(z[j])) active[j] = false;
      z[j] = next;
    }
    if (!anyActive) break;
  }
}

// Start values on circles of the radii given by the upper convex hull of (k, log |a_k|), so that
// roots of very different sizes each get starting points of their size. Requires a[0] != 0.
void startValues(const Poly& f, Cx* z) {
  int hull[kWorkCapacity];
  Wide logA[kWorkCapacity];
  for (int k = 0; k <= f.n; ++k) {
    logA[k] = f.a[k] != 0 ? std::log(std::fabs(f.a[k])) : -LDBL_MAX;
  }
  int size = 0;
  for (int k = 0; k <= f.n; ++k) {
    if (f.a[k] == 0) continue;
    while (size >= 2) {
      const int i = hull[size - 2];
      const int j = hull[size - 1];
      // Drop j while it lies on or below the line from i to k.
      if ((logA[j] - logA[i]) * (k - i) <= (logA[k] - logA[i]) * (j - i)) {
        --size;
      } else {
        break;
      }
    }
    hull[size++] = k;
  }
  constexpr Wide kTwoPi = 2 * std::numbers::pi_v<Wide>;
  constexpr Wide kOffset = 0.7L;
  int next = 0;
  for (int h = 0; h + 1 < size; ++h) {
    const int i = hull[h];
    const int j = hull[h + 1];
    const int count = j - i;
    const Wide radius = std::exp((logA[i] - logA[j]) / count);
    for (int t = 0; t < count; ++t) {
      const Wide angle = kTwoPi * t / count + kTwoPi * i / f.n + kOffset;
      z[next++] = Cx{radius * std::cos(angle), radius * std::sin(angle)};
    }
  }
}

// A root with log |P| there.
struct Polished {
  Cx z;
  Wide logAbs;
};

// Newton steps on f from z, each kept only when it makes |P| smaller. real keeps z on the axis.
// The evaluation that judges a step also makes the next one.
Polished polish(const Poly& f, Cx z, bool real) {
  constexpr int kSteps = 3;
  Evaluation e = evaluate(f, z, false);
  Wide current = logAbs(f, z, e);
  for (int s = 0; s < kSteps; ++s) {
    if (norm2(e.value) == 0) break;
    const Cx inv = newtonInverse(e, z);
    if (!(norm2(inv) > 0) || !std::isfinite(norm2(inv))) break;
    Cx next = z - inverse(inv);
    if (real) next.im = 0;
    const Evaluation atNext = evaluate(f, next, false);
    const Wide candidate = logAbs(f, next, atNext);
    if (!(candidate < current)) break;
    z = next;
    current = candidate;
    e = atNext;
  }
  return {z, current};
}

double storeRoot(Wide value) {
  const double stored = static_cast<double>(value);
  if (!(std::fabs(stored) <= DBL_MAX)) raiseRunError(kOverflow);
  return stored;
}

// The partner of z among candidates: the conjugate-side root nearest to conj(z), accepted only
// within half of z's imaginary part. Returns -1 when there is none.
int conjugatePartner(const Cx* z, int count, int j, const bool* used) {
  if (!(z[j].im > 0)) return -1;
  int best = -1;
  Wide bestDistance = 0;
  for (int k = 0; k < count; ++k) {
    if (k == j || used[k] || !(z[k].im < 0)) continue;
    const Wide distance = norm2(z[k] - conj(z[j]));
    if (best < 0 || distance < bestDistance) {
      best = k;
      bestDistance = distance;
    }
  }
  if (best >= 0 && 4 * bestDistance < z[j].im * z[j].im) return best;
  return -1;
}


// Pairs the marked roots of z with their conjugates, widest imaginary parts first so that a close
// cluster of real roots cannot take a clear pair's partner, and polishes each on f: a pair as its
// mean with the conjugate of its partner, an unpaired root as a real root.
// pairLog and realLog, when given, receive log |P| at each pair and real root.
void pairUp(const Cx* z, int count, const bool* marked, const Poly& f, Cx* pairs, int& pairCount,
            Wide* reals, int& realCount, Wide* pairLog = nullptr, Wide* realLog = nullptr) {
  bool used[kWorkCapacity] = {};
  int order[kWorkCapacity];
  int marks = 0;
  for (int j = 0; j < count; ++j) {
    if (marked[j]) {
      order[marks++] = j;
    } else {
      used[j] = true;
    }
  }
  std::sort(order, order + marks, [&](int a, int b) { return z[a].im > z[b].im; });
  pairCount = 0;
  realCount = 0;
  for (int o = 0; o < marks; ++o) {
    const int j = order[o];
    if (used[j]) continue;
    const int k = conjugatePartner(z, count, j, used);
    if (k < 0) continue;
    used[j] = used[k] = true;
    const Polished polished = polish(f, 0.5L * (z[j] + conj(z[k])), false);
    if (pairLog != nullptr) pairLog[pairCount] = polished.logAbs;
    pairs[pairCount++] = polished.z;
  }
  for (int o = 0; o < marks; ++o) {
    const int j = order[o];
    if (used[j]) continue;
    // A real polish keeps the imaginary part 0, so log |P| belongs to Cx{re, 0}.
    const Polished polished = polish(f, Cx{z[j].re, 0}, true);
    if (realLog != nullptr) realLog[realCount] = polished.logAbs;
    reals[realCount++] = polished.z.re;
  }
}

// Stores complex pairs by descending real part, positive imaginary part first and the exact
// conjugate second, then the real roots in descending order.
void storeInOrder(Cx* pairs, int pairCount, Wide* reals, int realCount, RealArray& rootReal,
                  RealArray& rootImag) {
  std::sort(pairs, pairs + pairCount, [](Cx a, Cx b) { return a.re > b.re; });
  std::sort(reals, reals + realCount, [](Wide a, Wide b) { return a > b; });
  int slot = 1;
  for (int j = 0; j < pairCount; ++j) {
    const double re = storeRoot(pairs[j].re);
    const double im = storeRoot(std::fabs(pairs[j].im));
    rootReal[slot] = re;
    rootImag[slot] = im;
    rootReal[slot + 1] = re;
    rootImag[slot + 1] = -im;
    slot += 2;
  }
  for (int j = 0; j < realCount; ++j) {
    rootReal[slot] = storeRoot(reals[j]);
    rootImag[slot] = 0.0;
    ++slot;
  }
}

// The refined roots hold more complex pairs than there are factors free to take them: all roots
// are laid out afresh, the trusted ones with their bits, when the refined ones are all better
// than the worst of the roots they replace.
void relayOut(const Cx* old, const bool* bad, const Wide* oldLog, Cx* pairs, const Wide* pairLog,
              int pairCount, Wide* reals, const Wide* realLog, int realCount, int n,
              RealArray& rootReal, RealArray& rootImag) {
  Wide worstOld = -HUGE_VALL;
  for (int j = 0; j < n; ++j) {
    if (bad[j]) worstOld = std::max(worstOld, oldLog[j]);
  }
  for (int p = 0; p < pairCount; ++p) {
    if (!(pairLog[p] < worstOld)) return;
  }
  for (int r = 0; r < realCount; ++r) {
    if (!(realLog[r] < worstOld)) return;
  }
  for (int j = 0; j < n; ++j) {
    if (bad[j]) continue;
    if (old[j].im > 0) {
      pairs[pairCount++] = old[j];
    } else if (old[j].im == 0) {
      reals[realCount++] = old[j].re;
    }
  }
  storeInOrder(pairs, pairCount, reals, realCount, rootReal, rootImag);
}

// The check of a stored root without divisions or square roots where it can be helped:
// |P(z)/P'(z)| < kTrustedCorrection * max(1, |z|), squared out. For |z| > 1 the reversed
// polynomial keeps powers of z in range: there |P/P'| / |z| = |R(w)| / |n R(w) - w R'(w)|.
// A complex z leaves its evaluation in *e for the caller.
bool trusted(const Poly& f, Cx z, Evaluation* e) {
  constexpr Wide kBound2 = kTrustedCorrection * kTrustedCorrection;
  const Wide r2 = norm2(z);
  if (z.im == 0) {
    // A real root: the same in real arithmetic.
    const bool reversed = r2 > 1;
    const Wide x = reversed ? 1 / z.re : z.re;
    const int first = reversed ? 0 : f.n;
    const int direction = reversed ? 1 : -1;
    Wide value = f.a[first];
    Wide derivative = 0;
    for (int i = 1, k = first + direction; i <= f.n; ++i, k += direction) {
      derivative = derivative * x + value;
      value = value * x + f.a[k];
    }
    if (reversed) derivative = Wide(f.n) * value - x * derivative;
    const Wide scale = reversed ? 1 : std::max<Wide>(1, r2);
    return value * value < kBound2 * scale * (derivative * derivative);
  }
  *e = evaluate(f, z, false);
  const Wide scale = e->reversed ? 1 : std::max<Wide>(1, r2);
  return norm2(e->value) < kBound2 * scale * norm2(e->derivative);
}
}  // namespace

void solveSimultaneously(const RealArray& coefficients, int degree, RealArray& rootReal,
                         RealArray& rootImag) {
  const Poly original = polyOf(coefficients, degree);

  // Exact zero roots come off first; the rest is solved on the polynomial divided by x^zeros.
  int zeros = 0;
  while (original.a[zeros] == 0) ++zeros;
  Poly reduced{};
  reduced.n = degree - zeros;
  for (int k = 0; k <= reduced.n; ++k) reduced.a[k] = original.a[k + zeros];

  Cx z[kWorkCapacity] = {};
  bool moving[kWorkCapacity] = {};
  if (reduced.n > 0) {
    startValues(reduced, z);
    for (int j = 0; j < reduced.n; ++j) moving[j] = true;
    aberth(reduced, z, reduced.n, moving);
  }

  Cx pairs[kWorkCapacity];
  Wide reals[kWorkCapacity];
  int pairCount = 0;
  int realCount = 0;
  pairUp(z, reduced.n, moving, original, pairs, pairCount, reals, realCount);
  for (int j = 0; j < zeros; ++j) reals[realCount++] = 0;
  storeInOrder(pairs, pairCount, reals, realCount, rootReal, rootImag);
}

void mendRoots(const RealArray& coefficients, int degree, RealArray& rootReal,
               RealArray& rootImag) {
  const Poly f = polyOf(coefficients, degree);
  const int n = degree;
  Cx z[kWorkCapacity];
  bool bad[kWorkCapacity];
  // How each root was checked: 0 in real arithmetic, 1 from its complex evaluation (kept in
  // evaluation), 2 as the exact conjugate of the root before it.
  int checked[kWorkCapacity];
  Evaluation evaluation[kWorkCapacity];
  bool anyBad = false;
  for (int j = 0; j < n; ++j) {
    z[j] = Cx{rootReal[j + 1], rootImag[j + 1]};
    // The second of a complex pair is the exact conjugate of the first: same verdict.
    if (j % 2 == 1 && j + 1 <= n && rootImag[j + 1] != 0 && rootImag[j] == -rootImag[j + 1] &&
        rootReal[j] == rootReal[j + 1]) {
      bad[j] = bad[j - 1];
      // Bit for bit the conjugate: |P| is the same there.
      checked[j] = std::signbit(rootReal[j]) == std::signbit(rootReal[j + 1]) ? 2 : 0;
    } else {
      bad[j] = !trusted(f, z[j], &evaluation[j]);
      checked[j] = z[j].im == 0 ? 0 : 1;
    }
    anyBad = anyBad || bad[j];
  }
  if (!anyBad) return;

  Cx old[kWorkCapacity];
  Wide oldLog[kWorkCapacity];
  for (int j = 0; j < n; ++j) {
    old[j] = z[j];
    if (!bad[j]) {
      oldLog[j] = 0;
    } else if (checked[j] == 2) {
      oldLog[j] = oldLog[j - 1];
    } else if (checked[j] == 1) {
      oldLog[j] = logAbs(f, z[j], evaluation[j]);
    } else {
      oldLog[j] = logAbs(f, z[j]);
    }
  }
  // Equal roots would divide by zero in the iteration: move each moving duplicate off slightly,
  // in its own direction.
  for (int j = 0; j < n; ++j) {
    if (!bad[j]) continue;
    for (int k = 0; k < n; ++k) {
      if (k == j || norm2(z[j] - z[k]) != 0) continue;
      const Wide size = std::max<Wide>(1, std::sqrt(norm2(z[j])));
      const Wide angle = 0.7L + 2.1L * j;
      z[j] = z[j] + Cx{1E-7L * size * std::cos(angle), 1E-7L * size * std::sin(angle)};
    }
  }
  aberth(f, z, n, bad);

  // The moved roots, paired afresh with their conjugates: a pair of real roots may have turned
  // into a complex pair, or the other way round, and a pair may span two factors.
  Cx pairs[kWorkCapacity];
  Wide reals[kWorkCapacity];
  int pairCount = 0;
  int realCount = 0;
  Wide pairLog[kWorkCapacity];
  Wide realLog[kWorkCapacity];
  pairUp(z, n, bad, f, pairs, pairCount, reals, realCount, pairLog, realLog);

  // Slots in units of a factor: 2u and 2u + 1, the linear root alone in the last one.
  const int units = (n + 1) / 2;
  auto unitSize = [&](int u) { return 2 * u + 1 < n ? 2 : 1; };
  int unitPair[kWorkCapacity];  // the pair placed in a unit, or -1
  for (int u = 0; u < units; ++u) unitPair[u] = -1;
  for (int p = 0; p < pairCount; ++p) {
    int best = -1;
    Wide bestDistance = 0;
    for (int u = 0; u < units; ++u) {
      if (unitSize(u) != 2 || !bad[2 * u] || !bad[2 * u + 1] || unitPair[u] >= 0) continue;
      const Wide distance =
          std::min(norm2(pairs[p] - old[2 * u]), norm2(conj(pairs[p]) - old[2 * u + 1]));
      if (best < 0 || distance < bestDistance) {
        best = u;
        bestDistance = distance;
      }
    }
    if (best < 0) {
      relayOut(old, bad, oldLog, pairs, pairLog, pairCount, reals, realLog, realCount, n, rootReal,
               rootImag);
      return;
    }
    unitPair[best] = p;
  }
  // Each real root into the free moved slot whose old root is nearest.
  Wide slotValue[kWorkCapacity];
  Wide slotLog[kWorkCapacity];
  bool slotFilled[kWorkCapacity] = {};
  for (int r = 0; r < realCount; ++r) {
    int best = -1;
    Wide bestDistance = 0;
    for (int j = 0; j < n; ++j) {
      if (!bad[j] || slotFilled[j] || unitPair[j / 2] >= 0) continue;
      const Wide distance = norm2(Cx{reals[r], 0} - old[j]);
      if (best < 0 || distance < bestDistance) {
        best = j;
        bestDistance = distance;
      }
    }
    slotFilled[best] = true;
    slotValue[best] = reals[r];
    slotLog[best] = realLog[r];
  }

  for (int u = 0; u < units; ++u) {
    const int a = 2 * u;
    const int b = 2 * u + 1;
    if (unitPair[u] >= 0) {
      const Cx w = pairs[unitPair[u]];
      const Wide candidate = pairLog[unitPair[u]];
      if (candidate < oldLog[a] && candidate < oldLog[b]) {
        rootReal[a + 1] = rootReal[b + 1] = storeRoot(w.re);
        rootImag[a + 1] = storeRoot(std::fabs(w.im));
        rootImag[b + 1] = -rootImag[a + 1];
      }
      continue;
    }
    if (unitSize(u) == 1) {
      if (bad[a] && slotLog[a] < oldLog[a]) {
        rootReal[a + 1] = storeRoot(slotValue[a]);
      }
      continue;
    }
    if (!bad[a] && !bad[b]) continue;
    const bool betterA = bad[a] && slotLog[a] < oldLog[a];
    const bool betterB = bad[b] && slotLog[b] < oldLog[b];
    if (old[a].im != 0) {
      // A complex pair that falls apart into two real roots: both must be better.
      if (!(betterA && betterB)) continue;
    }
    Wide first = betterA ? slotValue[a] : old[a].re;
    Wide second = betterB ? slotValue[b] : old[b].re;
    if (!betterA && !betterB) continue;
    if (first < second) std::swap(first, second);
    rootReal[a + 1] = storeRoot(first);
    rootReal[b + 1] = storeRoot(second);
    rootImag[a + 1] = 0.0;
    rootImag[b + 1] = 0.0;
  }
}
