// The whole root computation (findRoots: Bairstow's iteration and the exact stage) and the exact
// stage alone (exactRoots), against GSL's gsl_poly_complex_solve and Eigen's PolynomialSolver
// (double arithmetic, speed) and against PARI's polroots on the same exact coefficients (the peer
// that also aims at certified roots). Four sets of polynomials: uniform
// [-1, 1] doubles, integer coefficients in [-9, 9], products of repeated integer roots and products
// of repeated tenths, the last typed as exact decimals.
//
// For every polynomial all five methods run in turn, their order rotated, in kRounds rounds; the
// time of a polynomial is its fastest round, so that the worst case is the polynomial's own and
// not a preemption. Per degree and set: median, 99th percentile, worst, share over 1 ms, the
// share of polynomials whose every table row is right, and the ratios to the peer of the same run.
// Google Benchmark's mean over the set at degree 10 comes first.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unsupported/Eigen/Polynomials>
#include <vector>

#include "failures.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"
#include "rootfinder_peers.h"

namespace {

constexpr int kDegrees[] = {2, 3, 5, 7, 10, 20};
constexpr int kRounds = 3;
// The peers' precision: a double's 53 bits for the timed runs, far more for a reference.
constexpr long kPeerBits = 53;
constexpr long kReferenceBits = 256;
constexpr double kSlowNanoseconds = 1E6;  // the 1 ms mark

// ---- The polynomials ----

// The four earlier sets, then the hard ones: the inputs that once took seconds to a minute, the
// family they come from, clusters of 2 to 5 roots, and coefficients spread over 600 orders of
// magnitude.
enum class Corpus {
  uniform,
  integerCoefficients,
  integerRoots,
  tenthRoots,
  slowInputs,
  clusterFamily,
  clusters,
  spreadCoefficients,
  mirrorFamily,
  reflectedFamily,
};
constexpr Corpus kCorpora[] = {Corpus::uniform,     Corpus::integerCoefficients, Corpus::integerRoots,
                               Corpus::tenthRoots,  Corpus::slowInputs,          Corpus::clusterFamily,
                               Corpus::clusters,    Corpus::spreadCoefficients,  Corpus::mirrorFamily,
                               Corpus::reflectedFamily};
constexpr int kCorpusCount = 10;

bool hard(Corpus corpus) { return static_cast<int>(corpus) >= static_cast<int>(Corpus::slowInputs); }

// --hard: the hard sets alone.
bool hardOnly = false;

std::vector<Corpus> corporaToRun() {
  std::vector<Corpus> out;
  for (const Corpus corpus : kCorpora) {
    if (!hardOnly || hard(corpus)) out.push_back(corpus);
  }
  return out;
}

std::vector<int> degreesOf(Corpus corpus) {
  switch (corpus) {
    case Corpus::slowInputs: return {8, 10};
    case Corpus::clusterFamily: return {5, 7, 10};
    case Corpus::clusters: return {7, 10};
    case Corpus::spreadCoefficients: return {5, 7, 10};
    case Corpus::mirrorFamily: return {5, 7, 10};
    case Corpus::reflectedFamily: return {5, 7, 10};
    default: return {std::begin(kDegrees), std::end(kDegrees)};
  }
}

// The hard sets are smaller: their references take PARI thousands of bits.
int polynomialsPerSet(Corpus corpus, int degree) {
  if (hard(corpus)) return 60;
  return degree == 20 ? 100 : 300;
}

const char* corpusName(Corpus corpus) {
  switch (corpus) {
    case Corpus::uniform: return "uniform";
    case Corpus::integerCoefficients: return "integer coefficients";
    case Corpus::integerRoots: return "repeated integer roots";
    case Corpus::tenthRoots: return "repeated tenths";
    case Corpus::slowInputs: return "once slow inputs";
    case Corpus::clusterFamily: return "L x^n - K (a x - 1)^m";
    case Corpus::clusters: return "clusters of 2 to 5 roots";
    case Corpus::spreadCoefficients: return "coefficients 1E-300 to 1E300";
    case Corpus::mirrorFamily: return "K x^(n-m) (x - a)^m + L, a huge";
    case Corpus::reflectedFamily: return "L x^n - K (a x - 1)^m at -x";
  }
  return "";
}

struct Root {
  double re;
  double im;
};

struct Polynomial {
  int degree = 0;
  RealArray coefficients{};  // element k is the coefficient of x^k, the nearest double
  ExactArray exact{};        // the typed decimals, when typed
  bool typed = false;        // findRoots gets the decimals beside the doubles
  ExactStageArray stage{};   // what the exact stage and the certified peers get
  std::vector<Root> reference;  // the nearest doubles of the true roots
  std::string text;
};

__extension__ typedef __int128 Integer;

// lead * product of (x - root): coefficient k of x^k.
std::vector<Integer> expand(Integer lead, const std::vector<int>& roots) {
  std::vector<Integer> p{lead};
  for (const int r : roots) {
    std::vector<Integer> next(p.size() + 1, 0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      next[k + 1] += p[k];
      next[k] -= p[k] * r;
    }
    p = next;
  }
  return p;
}

// Roots drawn one value at a time, each with a multiplicity up to what remains (at most 10).
std::vector<int> repeatedRoots(std::mt19937_64& generator, int degree, int lowest, int highest) {
  std::uniform_int_distribution<int> value(lowest, highest);
  std::vector<int> roots;
  while (static_cast<int>(roots.size()) < degree) {
    const int left = degree - static_cast<int>(roots.size());
    const int multiplicity = std::uniform_int_distribution<int>(1, std::min(left, 10))(generator);
    roots.insert(roots.end(), multiplicity, value(generator));
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

int leadingFactor(std::mt19937_64& generator) {
  const int lead = std::uniform_int_distribution<int>(1, 9)(generator);
  return std::uniform_int_distribution<int>(0, 1)(generator) == 0 ? lead : -lead;
}

std::string factorText(int lead, const std::vector<int>& roots, int scale) {
  std::string text = std::to_string(lead);
  for (std::size_t k = 0; k < roots.size();) {
    std::size_t end = k;
    while (end < roots.size() && roots[end] == roots[k]) ++end;
    char factor[48];
    const int r = roots[k];
    if (scale == 1) {
      std::snprintf(factor, sizeof factor, " (x %c %d)", r < 0 ? '+' : '-', std::abs(r));
    } else {
      std::snprintf(factor, sizeof factor, " (x %c %d.%d)", r < 0 ? '+' : '-', std::abs(r) / 10,
                    std::abs(r) % 10);
    }
    text += factor;
    if (end - k > 1) {
      text += '^';
      text += std::to_string(end - k);
    }
    k = end;
  }
  return text;
}

std::string coefficientText(const Polynomial& p) {
  std::string text;
  for (int k = p.degree; k >= 0; --k) {
    char term[48];
    std::snprintf(term, sizeof term, "%s%.17g x^%d", k == p.degree ? "" : " + ", p.coefficients[k], k);
    text += term;
  }
  return text;
}

std::vector<Root> pariReference(const Polynomial& p, long bits = kReferenceBits) {
  std::vector<Root> reference;
  for (const PeerRoot& r : pariRoots(p.stage, p.degree, bits)) {
    reference.push_back({r.re, r.im});
  }
  return reference;
}

// A polynomial typed as decimals digits[k] * 10^exponents[k], lowest power first.
void typeDecimals(Polynomial& p, const std::vector<std::pair<std::int64_t, int>>& decimals) {
  p.degree = static_cast<int>(decimals.size()) - 1;
  p.text.clear();
  for (int k = 0; k <= p.degree; ++k) {
    const auto [digits, exponent] = decimals[static_cast<std::size_t>(k)];
    if (digits == 0) {
      p.exact[k] = ExactNumber{};
      p.coefficients[k] = 0.0;
      continue;
    }
    p.exact[k] = ExactNumber{digits, exponent};
    const std::string decimal = std::to_string(digits) + "E" + std::to_string(exponent);
    p.coefficients[k] = std::strtod(decimal.c_str(), nullptr);
  }
  for (int k = p.degree; k >= 0; --k) {
    const auto [digits, exponent] = decimals[static_cast<std::size_t>(k)];
    if (!p.text.empty()) p.text += ' ';
    p.text += digits == 0 ? "0" : std::to_string(digits) + "E" + std::to_string(exponent);
  }
  p.typed = true;
  p.stage = exactStageCoefficients(p.coefficients, p.exact, p.degree);
}

bool typeable(const Polynomial& p) {
  for (int k = 0; k <= p.degree; ++k) {
    if (p.exact[k].digits != 0 && (!std::isfinite(p.coefficients[k]) || p.coefficients[k] == 0.0)) {
      return false;
    }
  }
  return true;
}

// L x^n - K (a x - 1)^m with L = l 10^le, K = k 10^ke, a = 10^ae: m roots about 1/a, some
// (L / (K a^n))^(1/m) apart relative to their size; gives that ratio's log2 through `log2Ratio`.
Polynomial clusterPolynomial(int n, int m, int l, int le, int k, int ke, int ae, double& log2Ratio) {
  std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(n) + 1, {0, 0});
  std::int64_t binomial = 1;
  for (int j = 0; j <= m; ++j) {
    const std::int64_t digits = k * binomial * ((m - j) % 2 == 0 ? -1 : 1);
    decimals[static_cast<std::size_t>(j)] = {digits, ke + j * ae};
    binomial = binomial * (m - j) / (j + 1);
  }
  decimals[static_cast<std::size_t>(n)] = {l, le};
  Polynomial p;
  typeDecimals(p, decimals);
  log2Ratio = (std::log10(l) + le - std::log10(k) - ke - n * ae) * std::log2(10.0);
  return p;
}

// PARI's roots with m + 1 times the bits that part the closest ones, and more.
long clusterReferenceBits(int m, double log2Ratio) {
  return static_cast<long>((m + 1) * std::ceil(-log2Ratio / m)) + 256;
}

Polynomial makePolynomial(Corpus corpus, int degree, std::mt19937_64& generator) {
  Polynomial p;
  p.degree = degree;
  switch (corpus) {
    case Corpus::uniform: {
      std::uniform_real_distribution<double> uniform(-1, 1);
      for (int k = 0; k <= degree; ++k) p.coefficients[k] = uniform(generator);
      p.stage = exactStageCoefficients(p.coefficients, degree);
      p.text = coefficientText(p);
      p.reference = pariReference(p);
      break;
    }
    case Corpus::integerCoefficients: {
      std::uniform_int_distribution<int> digit(-9, 9);
      for (int k = 0; k <= degree; ++k) p.coefficients[k] = digit(generator);
      while (p.coefficients[degree] == 0) p.coefficients[degree] = digit(generator);
      p.stage = exactStageCoefficients(p.coefficients, degree);
      p.text = coefficientText(p);
      p.reference = pariReference(p);
      break;
    }
    case Corpus::integerRoots: {
      const int lead = leadingFactor(generator);
      const std::vector<int> roots = repeatedRoots(generator, degree, -4, 4);
      const std::vector<Integer> c = expand(lead, roots);
      for (int k = 0; k <= degree; ++k) p.coefficients[k] = static_cast<double>(c[k]);  // exact
      p.stage = exactStageCoefficients(p.coefficients, degree);
      for (const int r : roots) p.reference.push_back({static_cast<double>(r), 0.0});
      p.text = factorText(lead, roots, 1);
      break;
    }
    case Corpus::tenthRoots: {
      // lead * product of (x - r/10) has the coefficient c_k / 10^(degree - k) at x^k, where c is
      // the integer polynomial with the roots r. Degree 20 keeps to -2.0..2.0 so that most
      // coefficients fit in the 18 digits an entry holds; one that does not is drawn again.
      const int range = degree > 10 ? 20 : 40;
      for (;;) {
        const int lead = leadingFactor(generator);
        const std::vector<int> roots = repeatedRoots(generator, degree, -range, range);
        const std::vector<Integer> c = expand(lead, roots);
        const Integer limit = static_cast<Integer>(1000000000000000000LL);  // 10^18
        if (std::any_of(c.begin(), c.end(), [&](Integer x) { return x >= limit || x <= -limit; })) {
          continue;
        }
        for (int k = 0; k <= degree; ++k) {
          const auto digits = static_cast<std::int64_t>(c[k]);
          const std::int32_t exponent = k - degree;
          p.exact[k] = ExactNumber{digits, exponent};
          const std::string decimal = std::to_string(digits) + "e" + std::to_string(exponent);
          p.coefficients[k] = std::strtod(decimal.c_str(), nullptr);  // the nearest double
        }
        p.typed = true;
        p.stage = exactStageCoefficients(p.coefficients, p.exact, degree);
        for (const int r : roots) p.reference.push_back({static_cast<double>(r) / 10.0, 0.0});
        p.text = factorText(lead, roots, 10);
        break;
      }
      break;
    }

    case Corpus::slowInputs:
    case Corpus::clusterFamily: {
      // m = 2 or 3, a = 10^-8 to 10^150, K up to 10^307, L such that the m roots are a cluster.
      std::uniform_int_distribution<int> digit(1, 9);
      for (;;) {
        const int m = std::uniform_int_distribution<int>(2, 3)(generator);
        const int ae = std::uniform_int_distribution<int>(-8, 150)(generator);
        const int ke = std::uniform_int_distribution<int>(-300, 307)(generator);
        const int le = std::uniform_int_distribution<int>(-323, 300)(generator);
        double log2Ratio = 0;
        Polynomial q = clusterPolynomial(degree, m, digit(generator), le, digit(generator), ke, ae, log2Ratio);
        if (!typeable(q) || log2Ratio > -40) continue;
        q.reference = pariReference(q, clusterReferenceBits(m, log2Ratio));
        if (static_cast<int>(q.reference.size()) != degree) continue;
        p = q;
        break;
      }
      break;
    }
    case Corpus::mirrorFamily: {
      // m = 2 or 3 roots about a = +-1..9 10^150..10^305 beside n - m tiny ones, K and L
      // +-1..9 times 10^-323 up: about one such input in ten once showed plainly wrong rows.
      std::uniform_int_distribution<int> digit(1, 9);
      const auto sign = [&generator]() { return std::uniform_int_distribution<int>(0, 1)(generator) ? 1 : -1; };
      for (;;) {
        const int m = std::uniform_int_distribution<int>(2, 3)(generator);
        const int ae = std::uniform_int_distribution<int>(150, 305)(generator);
        const int highestKe = 308 - m * ae;
        if (highestKe < -323) continue;
        const int ke = std::uniform_int_distribution<int>(-323, highestKe)(generator);
        const int le = std::uniform_int_distribution<int>(-323, 300)(generator);
        const std::int64_t a = digit(generator) * sign();
        const std::int64_t k = digit(generator) * sign();
        const std::int64_t l = digit(generator) * sign();
        // K x^(n-m) (x - a)^m + L: K C(m, j) (-a)^j at x^(n - j), L at x^0.
        std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(degree) + 1, {0, 0});
        std::int64_t binomial = 1;
        std::int64_t power = 1;
        for (int j = 0; j <= m; ++j) {
          decimals[static_cast<std::size_t>(degree - j)] = {k * binomial * power, ke + j * ae};
          binomial = binomial * (m - j) / (j + 1);
          power *= -a;
        }
        decimals[0] = {l, le};  // degree > m: x^0 holds L alone
        Polynomial q;
        typeDecimals(q, decimals);
        // The m roots about a are some |L / (K a^n)|^(1/m) apart relative to their size.
        const double log2Ratio = (std::log10(std::fabs(static_cast<double>(l))) + le -
                                  std::log10(std::fabs(static_cast<double>(k))) - ke -
                                  degree * (std::log10(std::fabs(static_cast<double>(a))) + ae)) *
                                 std::log2(10.0);
        if (!typeable(q) || log2Ratio > -40) continue;
        q.reference = pariReference(q, clusterReferenceBits(m, log2Ratio));
        if (static_cast<int>(q.reference.size()) != degree) continue;
        p = q;
        break;
      }
      break;
    }
    case Corpus::reflectedFamily: {
      // The cluster family's p(-x): its odd coefficients negated.
      std::uniform_int_distribution<int> digit(1, 9);
      for (;;) {
        const int m = std::uniform_int_distribution<int>(2, 3)(generator);
        const int ae = std::uniform_int_distribution<int>(-8, 150)(generator);
        const int ke = std::uniform_int_distribution<int>(-300, 307)(generator);
        const int le = std::uniform_int_distribution<int>(-323, 300)(generator);
        double log2Ratio = 0;
        const Polynomial base = clusterPolynomial(degree, m, digit(generator), le, digit(generator), ke, ae, log2Ratio);
        std::vector<std::pair<std::int64_t, int>> decimals;
        for (int j = 0; j <= degree; ++j) {
          decimals.push_back({base.exact[j].digits * (j % 2 == 1 ? -1 : 1), base.exact[j].exponent});
        }
        Polynomial q;
        typeDecimals(q, decimals);
        if (!typeable(q) || log2Ratio > -40) continue;
        q.reference = pariReference(q, clusterReferenceBits(m, log2Ratio));
        if (static_cast<int>(q.reference.size()) != degree) continue;
        p = q;
        break;
      }
      break;
    }
    case Corpus::clusters: {
      // k = 2 to 5 roots about 10^s (s in -300..300), 10^-4 to 10^-300 apart relative to it:
      // L x^t - K (a x - 1)^k x^u with a = 10^-s, the lone term next above the product (t = n,
      // u = n - k - 1) or next below it (t = n - k - 1, u = n - k), whichever can be typed; near
      // 1/a, (a x - 1)^k = (L / K) x^(t - u), so L / K = 10^(k d) a^(u - t).
      for (;;) {
        const int k = std::uniform_int_distribution<int>(2, 5)(generator);
        const int s = std::uniform_int_distribution<int>(-300, 300)(generator);
        const int d = std::uniform_int_distribution<int>(-300, -4)(generator);
        const int ae = -s;
        // K's exponent: the middle of those that keep every K a^j in range.
        const int lowest = std::max(-300, -300 - k * ae);
        const int highest = std::min(300, 300 - k * ae);
        if (lowest > highest) continue;
        const int ke = (lowest + highest) / 2;
        const bool above = std::uniform_int_distribution<int>(0, 1)(generator) == 1;
        const int u = above ? degree - k - 1 : degree - k;
        const int t = above ? degree : degree - k - 1;
        const int le = ke + k * d + (t - u) * ae;
        if (le < -300 || le > 300) continue;
        std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(degree) + 1, {0, 0});
        std::int64_t binomial = 1;
        for (int j = 0; j <= k; ++j) {
          decimals[static_cast<std::size_t>(u + j)] = {binomial * ((k - j) % 2 == 0 ? -1 : 1), ke + j * ae};
          binomial = binomial * (k - j) / (j + 1);
        }
        decimals[static_cast<std::size_t>(t)] = {1, le};
        Polynomial q;
        typeDecimals(q, decimals);
        if (!typeable(q)) continue;
        q.reference = pariReference(q, clusterReferenceBits(k, d * std::log2(10.0) * k));
        if (static_cast<int>(q.reference.size()) != degree) continue;
        p = q;
        break;
      }
      break;
    }
    case Corpus::spreadCoefficients: {
      // digits 1..999 times 10^-300..10^300, each sign; those with a root beyond the double
      // range (an error 6) are drawn again.
      for (;;) {
        std::vector<std::pair<std::int64_t, int>> decimals;
        for (int k = 0; k <= degree; ++k) {
          const auto digits = std::uniform_int_distribution<std::int64_t>(1, 999)(generator);
          const int exponent = std::uniform_int_distribution<int>(-300, 300)(generator);
          decimals.push_back({std::uniform_int_distribution<int>(0, 1)(generator) ? digits : -digits, exponent});
        }
        Polynomial q;
        typeDecimals(q, decimals);
        q.reference = pariReference(q, 4096);
        const bool inRange = static_cast<int>(q.reference.size()) == degree &&
                             std::all_of(q.reference.begin(), q.reference.end(), [](const Root& r) {
                               return std::fabs(r.re) < 1E300 && std::fabs(r.im) < 1E300;
                             });
        if (!inRange) continue;
        p = q;
        break;
      }
      break;
    }
  }
  return p;
}

// The inputs of degree 8 and 10 that took 2 s to 77 s a pass before the exact stage had a budget.
std::vector<Polynomial> slowInputs(int degree) {
  struct Input {
    int n, l, le, k, ke, ae, a;
  };
  // L x^n - K (a 10^ae x - 1)^2
  const Input inputs[] = {
      {8, 1, 0, 2, 0, 150, 1}, {8, 1, -100, 2, 0, 150, 1}, {10, 1, 0, 2, 0, 150, 1},
      {10, 1, -323, 2, -323, 315, 1}, {10, 5, -324, 1, -323, 315, 4},
  };
  std::vector<Polynomial> set;
  for (const Input& in : inputs) {
    if (in.n != degree) continue;
    std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(in.n) + 1, {0, 0});
    decimals[0] = {-in.k, in.ke};
    decimals[1] = {2 * in.k * in.a, in.ke + in.ae};
    decimals[2] = {-in.k * in.a * in.a, in.ke + 2 * in.ae};
    decimals[static_cast<std::size_t>(in.n)] = {in.l, in.le};
    Polynomial p;
    typeDecimals(p, decimals);
    const double log2Ratio = (std::log10(in.l) + in.le - std::log10(in.k) - in.ke -
                              in.n * (std::log10(in.a) + in.ae)) * std::log2(10.0);
    p.reference = pariReference(p, clusterReferenceBits(2, log2Ratio));
    set.push_back(p);
  }
  return set;
}

std::vector<Polynomial> makeSet(Corpus corpus, int degree) {
  if (corpus == Corpus::slowInputs) return slowInputs(degree);
  std::mt19937_64 generator(0x5EED0000u + 100u * static_cast<unsigned>(corpus) +
                            static_cast<unsigned>(degree));
  std::vector<Polynomial> set;
  for (int n = 0; n < polynomialsPerSet(corpus, degree); ++n) {
    set.push_back(makePolynomial(corpus, degree, generator));
  }
  return set;
}

const std::vector<Polynomial>& polynomials(Corpus corpus, int degree) {
  static std::vector<Polynomial> sets[kCorpusCount][21];
  auto& set = sets[static_cast<int>(corpus)][degree];
  if (set.empty()) set = makeSet(corpus, degree);
  return set;
}

// ---- The methods ----

enum Method { kFindRoots, kExactRoots, kGsl, kEigen, kPari, kMethods };
const char* const kMethodNames[kMethods] = {"findRoots", "exactRoots", "GSL", "Eigen", "PARI"};

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

struct Result {
  double nanoseconds = 0;
  bool failed = false;  // a run-time error or a solver's error result
  std::vector<Root> roots;
};

struct GslSolver {
  std::array<gsl_poly_complex_workspace*, kArrayCapacity> workspace{};
  double z[2 * kMaxDegree];
  GslSolver() {
    gsl_set_error_handler_off();
    for (int n = 2; n <= kMaxDegree; ++n) workspace[n] = gsl_poly_complex_workspace_alloc(n + 1);
  }
  ~GslSolver() {
    for (auto* w : workspace) {
      if (w != nullptr) gsl_poly_complex_workspace_free(w);
    }
  }
  GslSolver(const GslSolver&) = delete;
  GslSolver& operator=(const GslSolver&) = delete;
};

GslSolver& gsl() {
  static GslSolver solver;
  return solver;
}

Eigen::PolynomialSolver<double, Eigen::Dynamic>& eigen() {
  static Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
  return solver;
}

// GSL and Eigen, in doubles, sit out the hard sets: their coefficients overflow the companion
// matrix's balancing, and GSL's iteration then never ends.
bool runsOn(int method, Corpus corpus) { return !(hard(corpus) && (method == kGsl || method == kEigen)); }

Result run(Method method, const Polynomial& p) {
  Result result;
  const int n = p.degree;
  switch (method) {
    case kFindRoots: {
      RealArray re{}, im{};
      const auto degree = static_cast<std::int16_t>(n);
      const double epsilon = kEpsilon;
      const auto start = Clock::now();
      try {
        if (p.typed) {
          findRoots(p.coefficients, p.exact, re, im, degree, epsilon);
        } else {
          findRoots(p.coefficients, re, im, degree, epsilon);
        }
      } catch (const RunError&) {
        result.failed = true;
      }
      result.nanoseconds = since(start);
      if (!result.failed) {
        for (int k = 1; k <= n; ++k) result.roots.push_back({re[k], im[k]});
      }
      break;
    }
    case kExactRoots: {
      ExactRootArray exact{};
      const auto start = Clock::now();
      try {
        exact = exactRoots(p.stage, n);
      } catch (const RunError&) {
        result.failed = true;
      }
      result.nanoseconds = since(start);
      if (!result.failed) {
        for (int k = 0; k < n; ++k) result.roots.push_back({exact[k].re, exact[k].im});
      }
      break;
    }
    case kGsl: {
      GslSolver& solver = gsl();
      const auto start = Clock::now();
      result.failed = gsl_poly_complex_solve(p.coefficients.data(), static_cast<std::size_t>(n) + 1,
                                             solver.workspace[n], solver.z) != GSL_SUCCESS;
      result.nanoseconds = since(start);
      if (!result.failed) {
        for (int k = 0; k < n; ++k) result.roots.push_back({solver.z[2 * k], solver.z[2 * k + 1]});
      }
      break;
    }
    case kEigen: {
      Eigen::VectorXd c(n + 1);
      for (int k = 0; k <= n; ++k) c[k] = p.coefficients[k];
      auto& solver = eigen();
      const auto start = Clock::now();
      solver.compute(c);
      result.nanoseconds = since(start);
      for (int k = 0; k < n; ++k) {
        result.roots.push_back({solver.roots()[k].real(), solver.roots()[k].imag()});
      }
      break;
    }
    case kPari: {
      const auto start = Clock::now();
      const std::vector<PeerRoot> roots = pariRoots(p.stage, n, kPeerBits);
      result.nanoseconds = since(start);
      result.failed = static_cast<int>(roots.size()) != n;
      for (const PeerRoot& r : roots) result.roots.push_back({r.re, r.im});
      break;
    }
    case kMethods: break;
  }
  return result;
}

// ---- Right rows ----

bool sameRow(const Root& a, const Root& b) {
  if (!std::isfinite(a.re) || !std::isfinite(a.im) || !std::isfinite(b.re) || !std::isfinite(b.im)) {
    return false;
  }
  return sameTableRow(a.re, a.im, b.re, b.im, kEpsilon);
}

// Every reference root has a shown root of its own with the same table row. Showing the same row
// is an equivalence, so taking the first free match never misses a full matching.
bool allRowsRight(const Result& result, const std::vector<Root>& reference) {
  if (result.failed || result.roots.size() != reference.size()) return false;
  std::vector<bool> used(result.roots.size(), false);
  for (const Root& r : reference) {
    bool found = false;
    for (std::size_t k = 0; k < result.roots.size() && !found; ++k) {
      if (!used[k] && sameRow(result.roots[k], r)) used[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// ---- Google Benchmark: the mean over the set at degree 10, one polynomial per iteration ----

void benchMethod(benchmark::State& state, Method method, Corpus corpus) {
  const auto& set = polynomials(corpus, 10);
  std::size_t i = 0;
  for (auto _ : state) {
    Result r = run(method, set[i++ % set.size()]);
    benchmark::DoNotOptimize(r);
  }
}

void registerBenchmarks() {
  for (const Corpus corpus : corporaToRun()) {
    for (int m = 0; m < kMethods; ++m) {
      if (!runsOn(m, corpus)) continue;
      const std::string name = std::string(kMethodNames[m]) + "/degree 10/" + corpusName(corpus);
      benchmark::RegisterBenchmark(name.c_str(), benchMethod, static_cast<Method>(m), corpus)
          ->MinTime(0.1)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// ---- The table ----

struct Figures {
  double median = 0, p99 = 0, worst = 0, slowShare = 0, rightShare = 0;
  int failures = 0;
};

Figures figuresOf(std::vector<double> times, int right, int failures) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  Figures f;
  f.median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  f.p99 = times[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1];
  f.worst = times.back();
  f.slowShare = 100.0 * static_cast<double>(std::count_if(times.begin(), times.end(), [](double t) {
                  return t > kSlowNanoseconds;
                })) / static_cast<double>(n);
  f.rightShare = 100.0 * right / static_cast<double>(n);
  f.failures = failures;
  return f;
}

// What the closing lists name: polynomials shown wrong, the slowest, the degree-10 worst cases.
struct Finding {
  Corpus corpus;
  int degree;
  Method method;
  double nanoseconds;
  const Polynomial* polynomial;
  Result result;
};

std::string rootsText(const std::vector<Root>& roots) {
  std::string text;
  for (const Root& r : roots) {
    char item[64];
    std::snprintf(item, sizeof item, " (%.9g, %.3g)", r.re, r.im);
    text += item;
  }
  return text;
}

const char* outcomeName(BairstowOutcome outcome) {
  switch (outcome) {
    case BairstowOutcome::settled: return "settled";
    case BairstowOutcome::capped: return "capped";
    case BairstowOutcome::zeroDenominator: return "zero denominator";
    case BairstowOutcome::outOfRange: return "out of range";
  }
  return "";
}

BairstowOutcome bairstowOutcome(const Polynomial& p) {
  RealArray re{}, im{};
  return bairstowRoots(p.coefficients, re, im, p.degree, kEpsilon, kPassCap, nullptr);
}

struct Goals {
  double worstDegree10 = 0;
  std::string worstDegree10Where;
  double worstHard = 0;  // any degree up to 10 of the hard sets
  std::string worstHardWhere;
  std::vector<std::string> slowerThanPeer;
  std::vector<std::string> notAllRight;
};

void measureSet(Corpus corpus, int degree, Goals& goals, std::vector<Finding>& wrong,
                std::vector<Finding>& slow) {
  const auto& set = polynomials(corpus, degree);
  const std::size_t n = set.size();
  std::vector<std::vector<double>> times(kMethods, std::vector<double>(n, 0));
  std::vector<int> right(kMethods, 0), failures(kMethods, 0);
  int bairstowWithout = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Polynomial& p = set[i];
    std::array<Result, kMethods> last;
    for (int round = 0; round < kRounds; ++round) {
      for (int step = 0; step < kMethods; ++step) {
        const int m = (step + static_cast<int>(i) + round) % kMethods;
        if (!runsOn(m, corpus)) continue;
        Result r = run(static_cast<Method>(m), p);
        times[m][i] = round == 0 ? r.nanoseconds : std::min(times[m][i], r.nanoseconds);
        last[m] = std::move(r);
      }
    }
    for (int m = 0; m < kMethods; ++m) {
      if (!runsOn(m, corpus)) continue;
      if (last[m].failed) ++failures[m];
      if (allRowsRight(last[m], p.reference)) {
        ++right[m];
      } else if (m == kFindRoots || m == kExactRoots) {
        wrong.push_back({corpus, degree, static_cast<Method>(m), times[m][i], &p, last[m]});
      }
    }
    if (bairstowOutcome(p) != BairstowOutcome::settled) ++bairstowWithout;
    slow.push_back({corpus, degree, kFindRoots, times[kFindRoots][i], &p, last[kFindRoots]});
  }

  std::array<Figures, kMethods> f;
  for (int m = 0; m < kMethods; ++m) f[m] = figuresOf(times[m], right[m], failures[m]);
  for (int m = 0; m < kMethods; ++m) {
    if (!runsOn(m, corpus)) continue;
    // The ratio: the peer's figure over ours, findRoots for GSL and Eigen, the exact stage for
    // PARI (above 1: ours is faster).
    const int ours = m == kGsl || m == kEigen ? kFindRoots : kExactRoots;
    char ratio[64] = "";
    if (m >= kGsl) {
      std::snprintf(ratio, sizeof ratio, "%6.2f %6.2f  vs %s", f[m].median / f[ours].median,
                    f[m].worst / f[ours].worst, kMethodNames[ours]);
    }
    char failed[32] = "";
    if (f[m].failures > 0) std::snprintf(failed, sizeof failed, " (%d failed)", f[m].failures);
    std::printf("%6s %-10s %10.1f %10.1f %10.1f %6.1f %% %7.1f %%%-12s %s\n",
                m == 0 ? std::to_string(degree).c_str() : "", kMethodNames[m], f[m].median / 1E3,
                f[m].p99 / 1E3, f[m].worst / 1E3, f[m].slowShare, f[m].rightShare, failed, ratio);
  }
  std::printf("%6s %-10s Bairstow without a result (all roots from the exact stage): %.1f %%\n", "",
              "", 100.0 * bairstowWithout / static_cast<double>(n));

  const std::string where = std::string(corpusName(corpus)) + " degree " + std::to_string(degree);
  if (hard(corpus) && degree <= 10 && f[kFindRoots].worst > goals.worstHard) {
    goals.worstHard = f[kFindRoots].worst;
    goals.worstHardWhere = where;
  }
  if (!hard(corpus) && degree == 10 && f[kFindRoots].worst > goals.worstDegree10) {
    goals.worstDegree10 = f[kFindRoots].worst;
    goals.worstDegree10Where = where;
  }
  for (const int peer : {kPari}) {
    if (f[kExactRoots].median > f[peer].median) {
      char line[160];
      std::snprintf(line, sizeof line, "%s: exactRoots %.1f us, %s %.1f us", where.c_str(),
                    f[kExactRoots].median / 1E3, kMethodNames[peer], f[peer].median / 1E3);
      goals.slowerThanPeer.push_back(line);
    }
  }
  for (const int m : {kFindRoots, kExactRoots}) {
    if (right[m] != static_cast<int>(n)) {
      char line[160];
      std::snprintf(line, sizeof line, "%s: %s %.1f %%", where.c_str(), kMethodNames[m],
                    f[m].rightShare);
      goals.notAllRight.push_back(line);
    }
  }
}

void printTable() {
  std::printf("\nTime per polynomial in microseconds (fastest of %d interleaved rounds), share over "
              "1 ms, share of polynomials with every row right; 300 polynomials per degree, 100 at "
              "degree 20. ratio: the peer's median and worst over ours.\n",
              kRounds);
  std::printf("PARI gets the exact coefficients and %ld bits; GSL and Eigen the doubles. "
              "A row is right when it shows the table row of the true root's nearest double.\n",
              kPeerBits);
  std::printf("PARI's polroots gives 0 for a part far below its root's size or the largest root's "
              "(the real part -1/(4a) of L x^10 - K (a x - 1)^2's roots near +-iR): the hard sets' "
              "rows counted wrong are to be read with the roots listed at the end.\n");
  Goals goals;
  std::vector<Finding> wrong, slow;
  for (const Corpus corpus : corporaToRun()) {
    std::printf("\n== %s", corpusName(corpus));
    switch (corpus) {
      case Corpus::uniform:
        std::printf(": coefficients uniform in [-1, 1]; reference: PARI at %ld bits\n",
                    kReferenceBits);
        break;
      case Corpus::integerCoefficients:
        std::printf(": integers in [-9, 9]; reference: PARI at %ld bits\n", kReferenceBits);
        break;
      case Corpus::integerRoots:
        std::printf(": +-1..9 times (x - r)^m, r in -4..4, m up to 10; the roots are known\n");
        break;
      case Corpus::tenthRoots:
        std::printf(": +-1..9 times (x - r)^m, r a tenth in -4.0..4.0 (-2.0..2.0 at degree 20), m "
                    "up to 10, typed as exact decimals; the roots are known\n");
        break;
      case Corpus::slowInputs:
        std::printf(": L x^n - K (a x - 1)^2, the five inputs that took 2 s to 77 s a pass; "
                    "reference: PARI with 3 times the bits that part the cluster, and more\n");
        break;
      case Corpus::clusterFamily:
        std::printf(": m = 2 or 3, a = 1E-8 to 1E150, K up to 1E307, the m roots about 1/a at least "
                    "2^-40 apart relative; reference: PARI with m + 1 times the bits that part them\n");
        break;
      case Corpus::clusters:
        std::printf(": L x^t - K (a x - 1)^k x^u, k = 2 to 5 roots about 1E-300 to 1E300, 1E-4 to "
                    "1E-300 apart relative; reference: PARI with k + 1 times the bits that part them\n");
        break;
      case Corpus::spreadCoefficients:
        std::printf(": 1..999 times 1E-300 to 1E300, each sign, every root within the double "
                    "range; reference: PARI at 4096 bits\n");
        break;
      case Corpus::mirrorFamily:
        std::printf(": m = 2 or 3 roots about a = +-1E150 to +-1E305, K and L of either sign from "
                    "5E-324; reference: PARI with m + 1 times the bits that part them\n");
        break;
      case Corpus::reflectedFamily:
        std::printf(": the cluster family above at -x; reference: PARI with m + 1 times the bits "
                    "that part them\n");
        break;
    }
    std::printf("%6s %-10s %10s %10s %10s %8s %9s%-12s %6s %6s\n", "degree", "method", "median",
                "p99", "worst", ">1 ms", "right", "", "median", "worst");
    for (const int degree : degreesOf(corpus)) measureSet(corpus, degree, goals, wrong, slow);
  }

  std::printf("\nGoals\n");
  std::printf("- worst case of findRoots at degree 10 of the earlier sets under 16 ms: %s (%.2f ms, %s)\n",
              goals.worstDegree10 < 16E6 ? "met" : "NOT met", goals.worstDegree10 / 1E6,
              goals.worstDegree10Where.c_str());
  std::printf("- every pass of the hard sets, degrees up to 10, under 100 ms: %s (worst %.2f ms, %s)\n",
              goals.worstHard < 100E6 ? "met" : "NOT met", goals.worstHard / 1E6,
              goals.worstHardWhere.c_str());
  std::printf("- exact stage no slower than PARI's median at any degree: %s\n",
              goals.slowerThanPeer.empty() ? "met" : "NOT met");
  for (const std::string& line : goals.slowerThanPeer) std::printf("    %s\n", line.c_str());
  std::printf("- 100 %% of polynomials with every row right, findRoots and exactRoots: %s\n",
              goals.notAllRight.empty() ? "met" : "NOT met");
  for (const std::string& line : goals.notAllRight) std::printf("    %s\n", line.c_str());

  if (!wrong.empty()) {
    std::printf("\nShown wrong (first 20 of %zu): polynomial, then shown and true roots\n",
                wrong.size());
    for (std::size_t k = 0; k < wrong.size() && k < 20; ++k) {
      const Finding& w = wrong[k];
      std::printf("  %s, %s, degree %d: %s%s\n    shown:%s\n    true: %s\n", kMethodNames[w.method],
                  corpusName(w.corpus), w.degree, w.polynomial->text.c_str(),
                  w.result.failed ? " (run-time error)" : "", rootsText(w.result.roots).c_str(),
                  rootsText(w.polynomial->reference).c_str());
    }
  }
  std::sort(slow.begin(), slow.end(),
            [](const Finding& a, const Finding& b) { return a.nanoseconds > b.nanoseconds; });
  std::printf("\nSlowest polynomials of findRoots at degrees 2 to 10, with Bairstow's outcome\n");
  int listed = 0;
  for (const Finding& s : slow) {
    if (s.degree > 10) continue;
    std::printf("  %8.2f ms  %s, degree %d, %s: %s\n", s.nanoseconds / 1E6, corpusName(s.corpus),
                s.degree, outcomeName(bairstowOutcome(*s.polynomial)), s.polynomial->text.c_str());
    if (++listed == 8) break;
  }
}

// ---- Whole passes of the program through a pipe ----

struct ProgramRun {
  double milliseconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// The peak memory of a running process (VmHWM), in KiB; -1 when it cannot be read. (The rusage
// of a child would count the pages it shared with this process before its exec.)
long peakOf(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  long peak = -1;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
  }
  std::fclose(file);
  return peak;
}

// The program with `input` on its standard input: the time until the hints after the table are
// out (the pass done, the program waiting for its closing key) and its peak memory then; then Esc.
ProgramRun runProgram(const std::string& input) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(WURZELIX_BINARY, WURZELIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const auto send = [&](const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {  // a few bytes: the pipe takes them at once
      const ssize_t n = write(in[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  };
  send(input);
  ProgramRun run;
  std::string seen;
  char buffer[65536];
  bool answered = false;
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
    if (answered) continue;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find("Hinweise:") != std::string::npos) {
      run.milliseconds = since(start) / 1E6;
      run.peakKiB = peakOf(pid);
      send("\x1b");
      close(in[1]);
      answered = true;
    }
  }
  if (!answered) close(in[1]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Each once slow input as typed, one pass, against the pass of x^2 - 3x + 2 in the same run (the
// program's start, the stage's loading and the screen alike), interleaved, 7 rounds.
void printProgramPasses() {
  struct Pass {
    const char* what;
    const char* input;
  };
  const Pass passes[] = {
      {"x^2 - 3x + 2 (the peer)", "2\n1\n-3\n2\n"},
      {"8: 1 0 0 0 0 0 -2E300 4E150 -2", "8\n1\n0\n0\n0\n0\n0\n-2E300\n4E150\n-2\n"},
      {"8: 1E-100 0 0 0 0 0 -2E300 4E150 -2", "8\n1E-100\n0\n0\n0\n0\n0\n-2E300\n4E150\n-2\n"},
      {"10: 1 0 0 0 0 0 0 0 -2E300 4E150 -2", "10\n1\n0\n0\n0\n0\n0\n0\n0\n-2E300\n4E150\n-2\n"},
      {"10: 1E-323 0 0 0 0 0 0 0 -2E307 4E-8 -2E-323",
       "10\n1E-323\n0\n0\n0\n0\n0\n0\n0\n-2E307\n4E-8\n-2E-323\n"},
      {"10: 5E-324 0 0 0 0 0 0 0 -1.6E308 8E-8 -1E-323",
       "10\n5E-324\n0\n0\n0\n0\n0\n0\n0\n-1.6E308\n8E-8\n-1E-323\n"},
      // The mirror family: a double root at a huge a beside tiny roots, once shown wrong.
      {"5: 4E-278 1.6E13 1.6E303 0 0 -1E-200", "5\n4E-278\n1.6E13\n1.6E303\n0\n0\n-1E-200\n"},
      {"8: 4E-234 1.6E27 1.6E287 0 0 0 0 0 -1E-200",
       "8\n4E-234\n1.6E27\n1.6E287\n0\n0\n0\n0\n0\n-1E-200\n"},
      {"9: -1E-299 -1.4E-86 -4.9E126 0 0 0 0 0 4E76 -7E46",
       "9\n-1E-299\n-1.4E-86\n-4.9E126\n0\n0\n0\n0\n0\n4E76\n-7E46\n"},
  };
  constexpr int kPassRounds = 7;
  constexpr std::size_t n = std::size(passes);
  std::vector<std::vector<double>> times(n);
  std::vector<long> peak(n, 0);
  std::vector<int> status(n, 0);
  for (int round = 0; round < kPassRounds; ++round) {
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t i = (step + static_cast<std::size_t>(round)) % n;
      const ProgramRun r = runProgram(passes[i].input);
      times[i].push_back(r.milliseconds);
      peak[i] = std::max(peak[i], r.peakKiB);
      status[i] = std::max(status[i], r.status);
    }
  }
  std::printf("\nThe program through a pipe, from its start to the hints below the table, %d rounds "
              "interleaved: milliseconds, peak RSS then; ratio: the median over the peer's\n",
              kPassRounds);
  std::printf("  %-48s %8s %8s %8s %10s %6s %6s\n", "input", "median", "p99", "worst", "peak KiB",
              "ratio", "exit");
  double peerMedian = 0;
  long worstPeak = 0;
  double worstPass = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::sort(times[i].begin(), times[i].end());
    const double median = times[i][times[i].size() / 2];
    if (i == 0) peerMedian = median;
    worstPeak = std::max(worstPeak, peak[i]);
    if (i > 0) worstPass = std::max(worstPass, times[i].back() - peerMedian);
    std::printf("  %-48s %8.1f %8.1f %8.1f %10ld %6.2f %6d\n", passes[i].what, median,
                times[i][static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(times[i].size()))) - 1],
                times[i].back(), peak[i], median / peerMedian, status[i]);
  }
  std::printf("- worst pass beyond the peer's run under 100 ms: %s (%.1f ms)\n",
              worstPass < 100 ? "met" : "NOT met", worstPass);
  std::printf("- peak RSS under 16 MiB: %s (%ld KiB)\n", worstPeak < 16 * 1024 ? "met" : "NOT met",
              worstPeak);
}

}  // namespace

int main(int argc, char** argv) {
  int kept = 1;
  bool table = true;  // --no-table: Google Benchmark's figures alone
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--hard") {
      hardOnly = true;
    } else if (std::string(argv[i]) == "--no-table") {
      table = false;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Load the exact stage and start the peers before anything is timed (at degree 10 alone where
  // Google Benchmark's figures are all there is to measure).
  for (const Corpus corpus : corporaToRun()) {
    for (const int degree : table ? degreesOf(corpus) : std::vector<int>{10}) {
      for (int m = 0; m < kMethods; ++m) {
        if (runsOn(m, corpus)) run(static_cast<Method>(m), polynomials(corpus, degree)[0]);
      }
    }
  }
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!table) return 0;
  printTable();
  printProgramPasses();
  return 0;
}
