// The whole root computation (findRoots: Bairstow's iteration and the exact stage) and the exact
// stage alone (exactRoots), family by family, against the peers measured in the same run: PARI's
// polroots and MPSolve on the same exact coefficients (the peers that also aim at certified roots),
// GSL's gsl_poly_complex_solve, Eigen's PolynomialSolver and numpy.roots on the doubles.
//
// For every polynomial all methods run in turn, their order rotated, in up to kRounds rounds; the
// time of a polynomial is its fastest round, so that the worst case is the polynomial's own and
// not a preemption (a method whose first round took over kRepeatBelow runs once: a preemption is
// small beside it). Per family at degree 10: median, 99th percentile, worst, how many polynomials
// each method showed with every table row right, and the ratios to the peer of the same run; then
// the worst pass of findRoots per degree 2 to 10 over every family, whole passes of the program
// through a pipe, and its memory over 1,000 varied passes. The goals close the output.
// Google Benchmark's mean over each family at degree 10 comes first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include <cstring>
#include <random>
#include <string>
#include <unsupported/Eigen/Polynomials>
#include <vector>

#include "failures.h"
#include "rootfinder.h"
#include "rootfinder_internal.h"
#include "rootfinder_peers.h"

namespace {

constexpr int kRounds = 3;
constexpr double kRepeatBelow = 100E6;  // nanoseconds: a call beyond the bound of a pass
// The peers' precision: a double's 53 bits for the timed runs, far more for a reference.
constexpr long kPeerBits = 53;
constexpr long kReferenceBits = 256;
// A reference taken at b bits stands when PARI at 2b bits shows the same rows; b doubles up to this.
constexpr long kReferenceCap = 1L << 15;
// The budgets: a frame, and the bound every pass must keep.
constexpr double kFrameNanoseconds = 16E6;
constexpr double kPassNanoseconds = 100E6;

// ---- The polynomials ----

// The earlier sets, then the hard ones: the inputs that once took seconds to a minute, the family
// they come from, clusters of 2 to 5 roots, coefficients spread over 600 orders of magnitude,
// roots at 1E150 to 1E305, clusters within clusters, even polynomials with every root on the
// imaginary axis and the inputs reported slow or wrong. (The values number the random seeds:
// new sets come last.)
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
  fromRoots,
  doubleRoots,
  tripleRoots,
  nestedClusters,
  imaginaryAxis,
  reportedInputs,
};
constexpr Corpus kCorpora[] = {
    Corpus::uniform,        Corpus::integerCoefficients, Corpus::fromRoots,     Corpus::integerRoots,
    Corpus::tenthRoots,     Corpus::doubleRoots,         Corpus::tripleRoots,   Corpus::slowInputs,
    Corpus::clusterFamily,  Corpus::reflectedFamily,     Corpus::clusters,      Corpus::spreadCoefficients,
    Corpus::mirrorFamily,   Corpus::nestedClusters,      Corpus::imaginaryAxis, Corpus::reportedInputs};
constexpr int kCorpusCount = 16;

bool hard(Corpus corpus) {
  switch (corpus) {
    case Corpus::uniform:
    case Corpus::integerCoefficients:
    case Corpus::integerRoots:
    case Corpus::tenthRoots:
    case Corpus::fromRoots:
    case Corpus::doubleRoots:
    case Corpus::tripleRoots: return false;
    default: return true;
  }
}

// --hard: the hard sets alone.
bool hardOnly = false;

std::vector<Corpus> corporaToRun() {
  std::vector<Corpus> out;
  for (const Corpus corpus : kCorpora) {
    if (!hardOnly || hard(corpus)) out.push_back(corpus);
  }
  return out;
}

// The degrees 2 to 10 a family has members at.
std::vector<int> degreesOf(Corpus corpus) {
  switch (corpus) {
    case Corpus::slowInputs: return {8, 10};
    case Corpus::reportedInputs: return {9, 10};
    case Corpus::nestedClusters: return {9, 10};
    case Corpus::imaginaryAxis: return {2, 4, 6, 8, 10};
    case Corpus::tripleRoots:
    case Corpus::clusterFamily:
    case Corpus::reflectedFamily:
    case Corpus::clusters:
    case Corpus::mirrorFamily: return {3, 4, 5, 6, 7, 8, 9, 10};
    default: return {2, 3, 4, 5, 6, 7, 8, 9, 10};
  }
}

// Degree 10 is the table's, every family against every peer; below it the sets are smaller and only
// findRoots runs, for its worst pass per degree. The hard sets are smaller: their references take
// PARI thousands of bits.
int polynomialsPerSet(Corpus corpus, int degree) {
  if (degree == 10) return hard(corpus) ? 40 : 200;
  return hard(corpus) ? 10 : 25;
}

const char* corpusName(Corpus corpus) {
  switch (corpus) {
    case Corpus::uniform: return "uniform coefficients";
    case Corpus::integerCoefficients: return "integer coefficients";
    case Corpus::fromRoots: return "from roots";
    case Corpus::integerRoots: return "repeated integer roots";
    case Corpus::tenthRoots: return "repeated tenths";
    case Corpus::doubleRoots: return "double roots";
    case Corpus::tripleRoots: return "triple roots";
    case Corpus::slowInputs: return "once slow inputs";
    case Corpus::clusterFamily: return "L x^n - K (a x - 1)^m";
    case Corpus::clusters: return "clusters of 2 to 5 roots";
    case Corpus::spreadCoefficients: return "huge coefficients";
    case Corpus::mirrorFamily: return "huge roots";
    case Corpus::reflectedFamily: return "L x^n - K (a x - 1)^m at -x";
    case Corpus::nestedClusters: return "nested clusters";
    case Corpus::imaginaryAxis: return "imaginary axis, even";
    case Corpus::reportedInputs: return "reported inputs";
  }
  return "";
}

const char* corpusDescription(Corpus corpus) {
  switch (corpus) {
    case Corpus::uniform: return "coefficients uniform in [-1, 1]; reference: PARI at 256 bits";
    case Corpus::integerCoefficients: return "integers in [-9, 9]; reference: PARI at 256 bits";
    case Corpus::fromRoots:
      return "the product of (x - r) over simple roots, real or conjugate pairs, parts in [-2, 2], "
             "rounded to doubles; reference: PARI at 256 bits";
    case Corpus::integerRoots: return "+-1..9 times (x - r)^m, r in -4..4, m up to 10; the roots are known";
    case Corpus::tenthRoots:
      return "+-1..9 times (x - r)^m, r a tenth in -4.0..4.0, m up to 10, typed as exact decimals; the "
             "roots are known";
    case Corpus::doubleRoots:
      return "degree / 2 distinct double roots (5 x 2 at degree 10), tenths, real or conjugate pairs, "
             "integer coefficients; the roots are known";
    case Corpus::tripleRoots:
      return "degree / 3 distinct triple roots and simple ones (3 x 3 + 1 at degree 10), tenths, real "
             "or conjugate pairs; the roots are known";
    case Corpus::slowInputs:
      return "L x^n - K (a x - 1)^2, the five inputs that took 2 s to 77 s a pass; reference: PARI with "
             "3 times the bits that part the cluster, and more";
    case Corpus::clusterFamily:
      return "m = 2 or 3, a = 1E-8 to 1E150, K up to 1E307, the m roots about 1/a at least 2^-40 apart "
             "relative; reference: PARI with m + 1 times the bits that part them";
    case Corpus::clusters:
      return "L x^t - K (a x - 1)^k x^u, k = 2 to 5 roots about 1E-300 to 1E300, 1E-4 to 1E-300 apart "
             "relative; reference: PARI with k + 1 times the bits that part them";
    case Corpus::spreadCoefficients:
      return "1..999 times 1E-300 to 1E300, each sign, every root within the double range; reference: "
             "PARI at 4096 bits";
    case Corpus::mirrorFamily:
      return "K x^(n-m) (x - a)^m + L: m = 2 or 3 roots about a = +-1E150 to +-1E305, K and L of either "
             "sign from 5E-324; reference: PARI with m + 1 times the bits that part them";
    case Corpus::reflectedFamily:
      return "the family above at -x; reference: PARI with m + 1 times the bits that part them";
    case Corpus::nestedClusters:
      return "K x^j (x - a)^4 + M x^i (x^2 - a^2)^2 + L x^l, a pair inside a pair about a = 1E-150 to "
             "1E150, outer split 1E-18 to 1E-300 relative, inner ratio 1E-1 to 1E-100; as typed, at -x, "
             "reversed or both; reference: PARI until twice the bits show the same rows";
    case Corpus::imaginaryAxis:
      return "L times the product of (x^2 + b), b from 1E-615 to 1E615, every coefficient typed with 18 "
             "digits; reference: PARI's certified real roots w of q, p(x) = q(x^2), and +-i sqrt(-w)";
    case Corpus::reportedInputs:
      return "inputs reported wrong or slow: four nested clusters, the imaginary-axis input, the input "
             "whose factors take 144,851 of Bairstow's passes; reference: PARI until twice the bits "
             "show the same rows";
  }
  return "";
}

struct Root {
  double re;
  double im;
};

bool sameRow(const Root& a, const Root& b) {
  if (!std::isfinite(a.re) || !std::isfinite(a.im) || !std::isfinite(b.re) || !std::isfinite(b.im)) {
    return false;
  }
  return sameTableRow(a.re, a.im, b.re, b.im, kEpsilon);
}

// Every reference root has a shown root of its own with the same table row. Showing the same row
// is an equivalence, so taking the first free match never misses a full matching.
bool allRowsRight(const std::vector<Root>& shown, const std::vector<Root>& reference) {
  if (shown.size() != reference.size() || reference.empty()) return false;
  std::vector<bool> used(shown.size(), false);
  for (const Root& r : reference) {
    bool found = false;
    for (std::size_t k = 0; k < shown.size() && !found; ++k) {
      if (!used[k] && sameRow(shown[k], r)) used[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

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


// PARI's roots at `bits`, doubled until twice the bits show the same rows; empty when even the cap
// does not settle them.
std::vector<Root> stableReference(const Polynomial& p, long bits) {
  std::vector<Root> reference = pariReference(p, bits);
  for (; bits <= kReferenceCap; bits *= 2) {
    std::vector<Root> finer = pariReference(p, 2 * bits);
    if (static_cast<int>(finer.size()) == p.degree && allRowsRight(reference, finer)) return finer;
    reference = std::move(finer);
  }
  return {};
}

// The reference of an even polynomial with every root on the imaginary axis, certified by PARI's
// real roots of q and settled as above; empty when a root lies off the axis.
std::vector<Root> axisReference(const Polynomial& p) {
  const auto at = [&p](long bits) {
    std::vector<Root> roots;
    for (const PeerRoot& r : pariImaginaryAxisRoots(p.stage, p.degree, bits)) roots.push_back({r.re, r.im});
    return roots;
  };
  for (long bits = kReferenceBits; bits <= kReferenceCap; bits *= 2) {
    const std::vector<Root> coarse = at(bits);
    if (coarse.empty()) return {};
    std::vector<Root> fine = at(2 * bits);
    if (allRowsRight(coarse, fine)) return fine;
  }
  return {};
}

// One typed entry, as a person types it ("-2.5E19", "1.00002004000080725E308", "0"): its digits
// (at most 18) and power of ten.
std::pair<std::int64_t, int> typedDecimal(const std::string& entry) {
  std::size_t at = 0;
  const bool negative = entry[at] == '-';
  if (entry[at] == '-' || entry[at] == '+') ++at;
  std::string digits;
  int exponent = 0;
  bool point = false;
  for (; at < entry.size() && entry[at] != 'E' && entry[at] != 'e'; ++at) {
    if (entry[at] == '.') {
      point = true;
    } else {
      digits += entry[at];
      if (point) --exponent;
    }
  }
  if (at < entry.size()) exponent += std::atoi(entry.c_str() + at + 1);
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return {0, 0};
  digits.erase(0, first);
  const std::int64_t value = std::stoll(digits);
  return {negative ? -value : value, exponent};
}

// "degree: coefficients, highest power first", as the inputs are written down.
Polynomial typedPolynomial(const std::string& text) {
  const std::size_t colon = text.find(':');
  const int degree = std::atoi(text.c_str());
  std::vector<std::pair<std::int64_t, int>> decimals;
  std::size_t at = colon + 1;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) decimals.push_back(typedDecimal(text.substr(at, end - at)));
    at = end;
  }
  std::reverse(decimals.begin(), decimals.end());  // lowest power first
  Polynomial p;
  typeDecimals(p, decimals);
  if (p.degree != degree) std::abort();  // a list below miscounted
  return p;
}

// Integer polynomials, coefficient k of x^k.
std::vector<Integer> multiply(const std::vector<Integer>& a, const std::vector<Integer>& b) {
  std::vector<Integer> product(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t j = 0; j < b.size(); ++j) product[i + j] += a[i] * b[j];
  }
  return product;
}

// `slots` distinct roots of multiplicity `multiplicity`, then simple ones up to the degree: tenths,
// real or conjugate pairs (a pair fills two slots). The integer polynomial is the product of
// (10 x - r) and (100 x^2 - 20 s x + s^2 + t^2) for s +- t i; its roots are exactly known.
Polynomial multipleRootsPolynomial(int degree, int multiplicity, std::mt19937_64& generator) {
  const Integer limit = static_cast<Integer>(1000000000000000000LL);  // 10^18: what an entry holds
  for (;;) {
    std::vector<Integer> product{1};
    std::vector<Root> roots;
    std::vector<std::pair<int, int>> taken;  // (s, t) in tenths, t = 0 for a real root
    const auto fresh = [&taken](int s, int t) {
      return std::find(taken.begin(), taken.end(), std::make_pair(s, t)) == taken.end();
    };
    int slots = degree / multiplicity;
    int simple = degree - slots * multiplicity;
    while (slots > 0 || simple > 0) {
      const bool multiple = slots > 0;
      const int times = multiple ? multiplicity : 1;
      const int room = multiple ? slots : simple;
      const bool pair = room >= 2 && std::uniform_int_distribution<int>(0, 2)(generator) == 0;
      if (pair) {
        const int s = std::uniform_int_distribution<int>(-30, 30)(generator);
        const int t = std::uniform_int_distribution<int>(1, 30)(generator);
        if (!fresh(s, t)) continue;
        taken.emplace_back(s, t);
        for (int k = 0; k < times; ++k) {
          product = multiply(product, {static_cast<Integer>(s) * s + static_cast<Integer>(t) * t, -20 * s, 100});
          roots.push_back({s / 10.0, t / 10.0});
          roots.push_back({s / 10.0, -t / 10.0});
        }
      } else {
        const int r = std::uniform_int_distribution<int>(-40, 40)(generator);
        if (!fresh(r, 0)) continue;
        taken.emplace_back(r, 0);
        for (int k = 0; k < times; ++k) {
          product = multiply(product, {-r, 10});
          roots.push_back({r / 10.0, 0.0});
        }
      }
      (multiple ? slots : simple) -= pair ? 2 : 1;
    }
    if (std::any_of(product.begin(), product.end(), [&](Integer c) { return c >= limit || c <= -limit; })) {
      continue;
    }
    std::vector<std::pair<std::int64_t, int>> decimals;
    for (const Integer c : product) decimals.push_back({static_cast<std::int64_t>(c), 0});
    Polynomial p;
    typeDecimals(p, decimals);
    p.reference = roots;
    return p;
  }
}

// Simple roots, real or conjugate pairs with parts in [-2, 2], multiplied out in long double and
// stored as doubles; PARI gives the roots of the doubles.
Polynomial fromRootsPolynomial(int degree, std::mt19937_64& generator) {
  std::uniform_real_distribution<double> part(-2, 2);
  std::uniform_real_distribution<double> height(0.05, 2);
  const int pairs = std::uniform_int_distribution<int>(0, degree / 2)(generator);
  std::vector<long double> c{1.0L};  // coefficient k of x^k
  const auto times = [&c](const std::vector<long double>& factor) {
    std::vector<long double> next(c.size() + factor.size() - 1, 0.0L);
    for (std::size_t i = 0; i < c.size(); ++i) {
      for (std::size_t j = 0; j < factor.size(); ++j) next[i + j] += c[i] * factor[j];
    }
    c = next;
  };
  for (int k = 0; k < pairs; ++k) {
    const long double s = part(generator);
    const long double t = height(generator);
    times({s * s + t * t, -2 * s, 1.0L});
  }
  for (int k = 2 * pairs; k < degree; ++k) times({-static_cast<long double>(part(generator)), 1.0L});
  Polynomial p;
  p.degree = degree;
  for (int k = 0; k <= degree; ++k) p.coefficients[k] = static_cast<double>(c[static_cast<std::size_t>(k)]);
  p.stage = exactStageCoefficients(p.coefficients, degree);
  p.text = coefficientText(p);
  p.reference = pariReference(p);
  return p;
}

// d 10^e with d a digit: the nearest to 10^x.
std::pair<std::int64_t, int> digitPower(double x) {
  int e = static_cast<int>(std::floor(x));
  auto d = static_cast<std::int64_t>(std::lround(std::pow(10.0, x - e)));
  if (d >= 10) {
    d = 1;
    ++e;
  }
  return {std::max<std::int64_t>(d, 1), e};
}

// K x^j (x - a)^4 + M x^i (x^2 - a^2)^2 + L x^l. Near a, with u = x - a, it is about
// K a^j u^4 + 4 M a^(i+2) u^2 + L a^l: u^2 takes two values of different sizes, so two pairs of
// roots about a, one inside the other. M sets the outer split relative to a, L the inner ratio.
// The three terms take powers of their own (no sum of two typed entries), the highest the degree.
Polynomial nestedPolynomial(int degree, std::mt19937_64& generator) {
  struct Layout {
    int j, i, l;
  };
  std::vector<Layout> layouts;
  for (int j = 0; j + 4 <= degree; ++j) {
    for (int i = 0; i + 4 <= degree; ++i) {
      for (int l = 0; l <= degree; ++l) {
        if (std::max({j + 4, i + 4, l}) != degree) continue;
        std::vector<int> powers{j, j + 1, j + 2, j + 3, j + 4, i, i + 2, i + 4, l};
        std::sort(powers.begin(), powers.end());
        if (std::adjacent_find(powers.begin(), powers.end()) == powers.end()) layouts.push_back({j, i, l});
      }
    }
  }
  std::uniform_int_distribution<int> digit(1, 9);
  const auto sign = [&generator]() { return std::uniform_int_distribution<int>(0, 1)(generator) ? 1 : -1; };
  for (;;) {
    const Layout layout = layouts[std::uniform_int_distribution<std::size_t>(0, layouts.size() - 1)(generator)];
    const std::int64_t ad = digit(generator) * sign();
    const int ae = std::uniform_int_distribution<int>(-150, 150)(generator);
    const int outer = std::uniform_int_distribution<int>(18, 300)(generator);  // split 10^-outer
    const int inner = std::uniform_int_distribution<int>(1, 100)(generator);   // ratio 10^-inner
    const std::int64_t kd = digit(generator);
    const int ke = std::uniform_int_distribution<int>(-323, 308)(generator);
    const double logA = std::log10(static_cast<double>(std::abs(ad))) + ae;
    const double logM = std::log10(static_cast<double>(kd)) + ke + (layout.j - layout.i) * logA - 2.0 * outer -
                        std::log10(4.0);
    const double logL = logM + std::log10(4.0) + (layout.i + 4 - layout.l) * logA - 2.0 * inner - 2.0 * outer;
    if (std::fabs(logM) > 400 || std::fabs(logL) > 400) continue;
    auto [md, me] = digitPower(logM);
    auto [ld, le] = digitPower(logL);
    md *= sign();
    ld *= sign();
    std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(degree) + 1, {0, 0});
    const auto put = [&decimals](int power, std::int64_t digits, int exponent) {
      decimals[static_cast<std::size_t>(power)] = {digits, exponent};
    };
    std::int64_t binomial = 1;
    std::int64_t power = 1;
    for (int t = 0; t <= 4; ++t) {  // K C(4, t) (-a)^t at x^(j + 4 - t)
      put(layout.j + 4 - t, kd * binomial * power, ke + t * ae);
      binomial = binomial * (4 - t) / (t + 1);
      power *= -ad;
    }
    put(layout.i + 4, md, me);
    put(layout.i + 2, -2 * md * ad * ad, me + 2 * ae);
    put(layout.i, md * ad * ad * ad * ad, me + 4 * ae);
    put(layout.l, ld, le);
    // As typed, at -x, reversed (x^n p(1/x)) or both.
    const int form = std::uniform_int_distribution<int>(0, 3)(generator);
    if (form & 1) {
      for (std::size_t k = 1; k < decimals.size(); k += 2) decimals[k].first = -decimals[k].first;
    }
    if (form & 2) std::reverse(decimals.begin(), decimals.end());
    Polynomial q;
    typeDecimals(q, decimals);
    if (!typeable(q) || q.coefficients[degree] == 0.0) continue;
    const long bits = 4 * static_cast<long>(std::ceil((outer + inner) * std::log2(10.0))) + 256;
    q.reference = stableReference(q, bits);
    if (static_cast<int>(q.reference.size()) != degree) continue;
    return q;
  }
}

// L times the product of (x^2 + b) over degree / 2 values b of 1E-615 to 1E615, every coefficient
// rounded to the 18 digits an entry holds: a root pair +-i sqrt(b) each, from 3E-308 to 3E307.
Polynomial imaginaryAxisPolynomial(int degree, std::mt19937_64& generator) {
  const int half = degree / 2;
  std::uniform_real_distribution<double> logB(-615, 615);
  for (;;) {
    std::vector<long double> e(static_cast<std::size_t>(half) + 1, 0.0L);  // elementary symmetric
    e[0] = 1.0L;
    for (int k = 0; k < half; ++k) {
      const long double b = std::pow(10.0L, static_cast<long double>(logB(generator)));
      for (int j = half; j >= 1; --j) e[static_cast<std::size_t>(j)] += e[static_cast<std::size_t>(j) - 1] * b;
    }
    double lowest = -1E9, highest = 1E9;
    for (const long double x : e) {
      const double logE = static_cast<double>(std::log10(x));
      lowest = std::max(lowest, -322.0 - logE);
      highest = std::min(highest, 307.0 - logE);
    }
    if (lowest > highest) continue;
    const long double lead =
        std::pow(10.0L, static_cast<long double>(std::uniform_real_distribution<double>(lowest, highest)(generator)));
    std::vector<std::pair<std::int64_t, int>> decimals(static_cast<std::size_t>(degree) + 1, {0, 0});
    for (int j = 0; j <= half; ++j) {
      char text[64];
      std::snprintf(text, sizeof text, "%.17LE", lead * e[static_cast<std::size_t>(j)]);
      decimals[static_cast<std::size_t>(degree - 2 * j)] = typedDecimal(text);
    }
    Polynomial q;
    typeDecimals(q, decimals);
    if (!typeable(q)) continue;
    q.reference = axisReference(q);
    if (static_cast<int>(q.reference.size()) != degree) continue;
    return q;
  }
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

    case Corpus::fromRoots: return fromRootsPolynomial(degree, generator);
    case Corpus::doubleRoots: return multipleRootsPolynomial(degree, 2, generator);
    case Corpus::tripleRoots: return multipleRootsPolynomial(degree, 3, generator);
    case Corpus::nestedClusters: return nestedPolynomial(degree, generator);
    case Corpus::imaginaryAxis: return imaginaryAxisPolynomial(degree, generator);
    case Corpus::reportedInputs:
    case Corpus::slowInputs:
    case Corpus::clusterFamily: {
      // m = 2 or 3, a = 10^-8 to 10^150, K up to 10^307, L such that the m roots are a cluster.
      std::uniform_int_distribution<int> digit(1, 9);
      for (;;) {
        const int m = std::uniform_int_distribution<int>(2, std::min(3, degree - 1))(generator);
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
        const int m = std::uniform_int_distribution<int>(2, std::min(3, degree - 1))(generator);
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
        const int m = std::uniform_int_distribution<int>(2, std::min(3, degree - 1))(generator);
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
        const int k = std::uniform_int_distribution<int>(2, std::min(5, degree - 1))(generator);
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
        const auto inRange = [degree](const std::vector<Root>& roots, double limit) {
          return static_cast<int>(roots.size()) == degree &&
                 std::all_of(roots.begin(), roots.end(), [limit](const Root& r) {
                   return std::fabs(r.re) < limit && std::fabs(r.im) < limit;
                 });
        };
        // The roots' sizes show at 256 bits already: most draws beyond the range go there.
        if (!inRange(pariReference(q, kReferenceBits), 1E301)) continue;
        q.reference = pariReference(q, 4096);
        if (!inRange(q.reference, 1E300)) continue;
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


// The inputs reported wrong or slow, as typed.
std::vector<Polynomial> reportedInputs(int degree) {
  const char* const inputs[] = {
      // Clusters within clusters: a pair inside a pair near 1E60, near 1, a triple inside a pair
      // near -10, a nested cluster at +-1E11 i.
      "10: 1E-240 -4E-180 6E-120 -4E-60 1E0 -2.5E19 0 5E139 0 -2.5E259 -1E276",
      "9: -2.5E-61 0 5E-61 -1E-124 -2.5E-61 1 -4 6 -4 1",
      "10: 1E280 5E281 1E283 1E284 5E284 1E285 1E163 3E164 3E165 1E166 -1E-214",
      "10: 7E-217 5E80 1E182 1E103 4E204 5E124 6E226 0 4E248 0 1E270",
      // Every root on the imaginary axis, at sizes across the double range.
      "10: 2.22506940835935089E-308 0 1.00002004000080725E308 0 9.00000000036000905E307 0 "
      "8.99999999370000927E302 0 4.42910277389040721E294 0 2.99728890987664267E-319",
      // Factors that together take 144,851 of Bairstow's passes.
      "10: 1 -4.5E3 8.1893E6 -7.09436E9 1.7218565E12 2.25994405E15 -2.44535711875E18 1.09058036425E21 "
      "-2.441384908421875E23 2.257966166421875E25 -2.230513690234375E25",
  };
  std::vector<Polynomial> set;
  for (const char* input : inputs) {
    if (std::atoi(input) != degree) continue;
    Polynomial p = typedPolynomial(input);
    p.reference = axisReference(p);
    if (p.reference.empty()) p.reference = stableReference(p, 4096);
    set.push_back(p);
  }
  return set;
}

std::vector<Polynomial> makeSet(Corpus corpus, int degree) {
  if (corpus == Corpus::slowInputs) return slowInputs(degree);
  if (corpus == Corpus::reportedInputs) return reportedInputs(degree);
  std::mt19937_64 generator(0x5EED0000u + 100u * static_cast<unsigned>(corpus) +
                            static_cast<unsigned>(degree));
  std::vector<Polynomial> set;
  for (int n = 0; n < polynomialsPerSet(corpus, degree); ++n) {
    set.push_back(makePolynomial(corpus, degree, generator));
  }
  return set;
}

const std::vector<Polynomial>& polynomials(Corpus corpus, int degree) {
  static std::vector<Polynomial> sets[kCorpusCount][kArrayCapacity];
  auto& set = sets[static_cast<int>(corpus)][degree];
  if (set.empty()) set = makeSet(corpus, degree);
  return set;
}

// ---- The methods ----

enum Method { kFindRoots, kExactRoots, kPari, kMpsolve, kGsl, kEigen, kNumpy, kMethods };
const char* const kMethodNames[kMethods] = {"findRoots", "exactRoots", "PARI", "MPSolve", "GSL", "Eigen", "numpy"};

// The peers this run has, and why one is missing.
struct Peers {
  bool present[kMethods] = {true, true, true, true, true, true, true};
  std::string missing[kMethods];
};

Peers& peers() {
  static Peers p = [] {
    Peers found;
#ifndef WURZELIX_MPSOLVE_PEER
    found.present[kMpsolve] = false;
    found.missing[kMpsolve] = "not built: libmps-dev (Debian's MPSolve) was not found";
#endif
    std::string reason;
    if (!startNumpy(reason)) {
      found.present[kNumpy] = false;
      found.missing[kNumpy] = reason;
    }
    return found;
  }();
  return p;
}

// What a peer is measured against: the exact stage for the certified peers, findRoots for the
// double ones.
Method oursFor(int method) { return method == kPari || method == kMpsolve ? kExactRoots : kFindRoots; }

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

// The peers in doubles sit out the hard sets: their coefficients overflow the companion matrix's
// balancing (GSL's iteration then never ends); the rows they would show are not in question.
bool runsOn(int method, Corpus corpus) {
  if (!peers().present[method]) return false;
  return !(hard(corpus) && (method == kGsl || method == kEigen || method == kNumpy));
}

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
    case kMpsolve: {
#ifdef WURZELIX_MPSOLVE_PEER
      // Timed in its own process, as it runs: the pipe to it is not counted.
      const PeerResult r = mpsolveRoots(p.stage, n);
      result.nanoseconds = r.nanoseconds;
      result.failed = r.failed;
      for (const PeerRoot& z : r.roots) result.roots.push_back({z.re, z.im});
#else
      result.failed = true;
#endif
      break;
    }
    case kNumpy: {
      // Timed inside Python, one call: the pipe to it is not counted.
      const PeerResult r = numpyRoots(p.coefficients.data(), n, 1);
      result.nanoseconds = r.nanoseconds;
      result.failed = r.failed;
      for (const PeerRoot& z : r.roots) result.roots.push_back({z.re, z.im});
      break;
    }
    case kMethods: break;
  }
  return result;
}

bool allRowsRight(const Result& result, const std::vector<Root>& reference) {
  return !result.failed && allRowsRight(result.roots, reference);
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

// The methods in this process (MPSolve's and numpy's times are taken where they run).
void registerBenchmarks() {
  for (const Corpus corpus : corporaToRun()) {
    for (int m = 0; m < kMethods; ++m) {
      if (!runsOn(m, corpus) || m == kMpsolve || m == kNumpy) continue;
      const std::string name = std::string(kMethodNames[m]) + "/degree 10/" + corpusName(corpus);
      benchmark::RegisterBenchmark(name.c_str(), benchMethod, static_cast<Method>(m), corpus)
          ->MinTime(0.05)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

// ---- The table ----

struct Figures {
  double median = 0, p99 = 0, worst = 0;
  int right = 0, count = 0, failures = 0;
};

Figures figuresOf(std::vector<double> times, int right, int failures) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  Figures f;
  f.median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  f.p99 = times[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1];
  f.worst = times.back();
  f.right = right;
  f.count = static_cast<int>(n);
  f.failures = failures;
  return f;
}

// What the closing lists name: polynomials shown wrong, the slowest.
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

// What each family gave, for the goals.
struct FamilyRecord {
  bool measured = false;
  std::array<Figures, kMethods> atTen{};
  std::array<bool, kMethods> ran{};
  double worstPass = 0;  // findRoots, any degree 2 to 10
  int worstPassDegree = 0;
  int wrongFindRoots = 0, wrongExactRoots = 0, polynomials = 0;
};

std::array<FamilyRecord, kCorpusCount>& records() {
  static std::array<FamilyRecord, kCorpusCount> r;
  return r;
}

FamilyRecord& recordOf(Corpus corpus) { return records()[static_cast<std::size_t>(corpus)]; }

// The methods on one polynomial in turn, the order rotated by `rotation` and each round; the
// fastest round of each, a method over kRepeatBelow once.
void timePolynomial(const Polynomial& p, std::size_t rotation, const std::vector<int>& methods,
                    std::array<double, kMethods>& time, std::array<Result, kMethods>& last) {
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t step = 0; step < methods.size(); ++step) {
      const int m = methods[(step + rotation + static_cast<std::size_t>(round)) % methods.size()];
      if (round > 0 && time[m] > kRepeatBelow) continue;
      Result r = run(static_cast<Method>(m), p);
      time[m] = round == 0 ? r.nanoseconds : std::min(time[m], r.nanoseconds);
      last[m] = std::move(r);
    }
  }
}

struct Worst {
  double nanoseconds = 0;
  Corpus corpus = Corpus::uniform;
  const Polynomial* polynomial = nullptr;
  std::vector<double> times;
  int right = 0;
};

// Worst pass per degree, over every family (index: the degree).
std::array<Worst, kArrayCapacity>& worstPerDegree() {
  static std::array<Worst, kArrayCapacity> w;
  return w;
}

void notePass(Corpus corpus, const Polynomial& p, double nanoseconds, bool right) {
  Worst& w = worstPerDegree()[static_cast<std::size_t>(p.degree)];
  w.times.push_back(nanoseconds);
  if (right) ++w.right;
  if (nanoseconds > w.nanoseconds) {
    w.nanoseconds = nanoseconds;
    w.corpus = corpus;
    w.polynomial = &p;
  }
  FamilyRecord& record = recordOf(corpus);
  ++record.polynomials;
  if (!right) ++record.wrongFindRoots;
  if (nanoseconds > record.worstPass) {
    record.worstPass = nanoseconds;
    record.worstPassDegree = p.degree;
  }
}

// One family at degree 10, every method.
void measureTable(Corpus corpus, std::vector<Finding>& wrong, std::vector<Finding>& slow) {
  const auto& set = polynomials(corpus, 10);
  const std::size_t n = set.size();
  std::vector<int> methods;
  for (int m = 0; m < kMethods; ++m) {
    if (runsOn(m, corpus)) methods.push_back(m);
  }
  std::vector<std::vector<double>> times(kMethods, std::vector<double>(n, 0));
  std::vector<int> right(kMethods, 0), failures(kMethods, 0);
  int bairstowWithout = 0;
  FamilyRecord& record = recordOf(corpus);
  for (std::size_t i = 0; i < n; ++i) {
    const Polynomial& p = set[i];
    std::array<double, kMethods> time{};
    std::array<Result, kMethods> last;
    timePolynomial(p, i, methods, time, last);
    for (const int m : methods) {
      times[m][i] = time[m];
      if (last[m].failed) ++failures[m];
      if (allRowsRight(last[m], p.reference)) {
        ++right[m];
      } else if (m == kFindRoots || m == kExactRoots) {
        wrong.push_back({corpus, 10, static_cast<Method>(m), time[m], &p, last[m]});
      }
    }
    if (!allRowsRight(last[kExactRoots], p.reference)) ++record.wrongExactRoots;
    notePass(corpus, p, time[kFindRoots], allRowsRight(last[kFindRoots], p.reference));
    if (bairstowOutcome(p) != BairstowOutcome::settled) ++bairstowWithout;
    slow.push_back({corpus, 10, kFindRoots, time[kFindRoots], &p, last[kFindRoots]});
  }
  record.measured = true;
  for (const int m : methods) {
    const Figures f = figuresOf(times[m], right[m], failures[m]);
    record.atTen[m] = f;
    record.ran[m] = true;
  }
  for (int m = 0; m < kMethods; ++m) {
    if (!record.ran[m]) {
      if (!peers().present[m]) continue;
      std::printf("  %-12s (doubles: sits out the hard sets)\n", kMethodNames[m]);
      continue;
    }
    const Figures& f = record.atTen[m];
    // The ratio: the peer's figure over ours (above 1: ours is faster).
    char ratio[64] = "";
    if (m >= kPari) {
      const Figures& ours = record.atTen[oursFor(m)];
      std::snprintf(ratio, sizeof ratio, "%8.2f %8.2f  vs %s", f.median / ours.median, f.worst / ours.worst,
                    kMethodNames[oursFor(m)]);
    }
    char failed[32] = "";
    if (f.failures > 0) std::snprintf(failed, sizeof failed, " (%d failed)", f.failures);
    char rightText[32];
    std::snprintf(rightText, sizeof rightText, "%d/%d", f.right, f.count);
    std::printf("  %-12s %10.1f %10.1f %10.1f %9s%-12s %s\n", kMethodNames[m], f.median / 1E3, f.p99 / 1E3,
                f.worst / 1E3, rightText, failed, ratio);
  }
  std::printf("  %-12s Bairstow without a result (all roots from the exact stage): %.1f %%\n", "",
              100.0 * bairstowWithout / static_cast<double>(n));
}

// findRoots alone on a family's set below degree 10, for the worst pass per degree.
void measureDegree(Corpus corpus, int degree, std::vector<Finding>& wrong, std::vector<Finding>& slow) {
  for (const Polynomial& p : polynomials(corpus, degree)) {
    std::array<double, kMethods> time{};
    std::array<Result, kMethods> last;
    timePolynomial(p, 0, {kFindRoots}, time, last);
    const bool right = allRowsRight(last[kFindRoots], p.reference);
    if (!right) wrong.push_back({corpus, degree, kFindRoots, time[kFindRoots], &p, last[kFindRoots]});
    notePass(corpus, p, time[kFindRoots], right);
    slow.push_back({corpus, degree, kFindRoots, time[kFindRoots], &p, last[kFindRoots]});
  }
}

// The goal lines, printed together at the end.
std::vector<std::string>& goalLines() {
  static std::vector<std::string> lines;
  return lines;
}

void addGoal(bool met, const std::string& text) {
  goalLines().push_back("- " + text + ": " + (met ? "met" : "NOT met"));
}

void addGoalDetail(const std::string& text) { goalLines().push_back("    " + text); }

std::string format(const char* pattern, double a, double b = 0, double c = 0) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, a, b, c);
  return text;
}

void addTableGoals() {
  const std::vector<Corpus> corpora = corporaToRun();
  // The worst pass at degree 10 within a frame, family by family.
  {
    bool all = true;
    std::vector<std::string> details;
    for (const Corpus corpus : corpora) {
      const FamilyRecord& r = recordOf(corpus);
      const double worst = r.atTen[kFindRoots].worst;
      const bool met = worst < kFrameNanoseconds;
      all = all && met;
      details.push_back(std::string(met ? "met     " : "NOT met ") + corpusName(corpus) +
                        format(": worst %.2f ms", worst / 1E6));
    }
    addGoal(all, "findRoots' worst pass at degree 10 under 16 ms, every family");
    for (const std::string& d : details) addGoalDetail(d);
  }
  // The exact stage against PARI at the median and at the worst (PARI's over ours: at least 1).
  for (const bool atWorst : {false, true}) {
    bool all = true;
    std::vector<std::string> details;
    for (const Corpus corpus : corpora) {
      const FamilyRecord& r = recordOf(corpus);
      const Figures& ours = r.atTen[kExactRoots];
      const Figures& pari = r.atTen[kPari];
      const double a = atWorst ? ours.worst : ours.median;
      const double b = atWorst ? pari.worst : pari.median;
      const bool met = a <= b;
      all = all && met;
      details.push_back(std::string(met ? "met     " : "NOT met ") + corpusName(corpus) +
                        format(": exactRoots %.1f us, PARI %.1f us, PARI / exactRoots %.2f", a / 1E3, b / 1E3, b / a));
    }
    addGoal(all, std::string("the exact stage no slower than PARI's polroots at the ") +
                     (atWorst ? "worst" : "median") + " at degree 10, every family");
    for (const std::string& d : details) addGoalDetail(d);
  }
  // Every pass within the bound, degrees 2 to 10.
  {
    bool all = true;
    std::vector<std::string> details;
    for (const Corpus corpus : corpora) {
      const FamilyRecord& r = recordOf(corpus);
      const bool met = r.worstPass < kPassNanoseconds;
      all = all && met;
      details.push_back(std::string(met ? "met     " : "NOT met ") + corpusName(corpus) +
                        format(": worst %.2f ms at degree %.0f", r.worstPass / 1E6, r.worstPassDegree));
    }
    addGoal(all, "every pass of findRoots under 100 ms, every family, degrees 2 to 10");
    for (const std::string& d : details) addGoalDetail(d);
  }
  // Every row right.
  {
    bool all = true;
    std::vector<std::string> details;
    for (const Corpus corpus : corpora) {
      const FamilyRecord& r = recordOf(corpus);
      if (r.wrongFindRoots == 0 && r.wrongExactRoots == 0) continue;
      all = false;
      details.push_back(std::string(corpusName(corpus)) +
                        format(": findRoots wrong on %.0f of %.0f (degrees 2 to 10), exactRoots on %.0f at degree 10",
                               r.wrongFindRoots, r.polynomials, r.wrongExactRoots));
    }
    addGoal(all, "every row right, findRoots (degrees 2 to 10) and exactRoots (degree 10), every family");
    for (const std::string& d : details) addGoalDetail(d);
  }
}

// One row per family at degree 10: the figures to set beside another run's.
void printSummary() {
  const auto right = [](const Figures& x) {
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", x.right, x.count);
    return std::string(text);
  };
  std::printf("\nSummary at degree 10: microseconds, and right: polynomials with every row right (-: the "
              "peer sits out the family)\n");
  std::printf("  %-28s %-36s %-27s %-27s", "", "findRoots", "exactRoots", "PARI");
  for (int m = kMpsolve; m < kMethods; ++m) std::printf(" %8s", kMethodNames[m]);
  std::printf("\n  %-28s %8s %8s %9s %8s %8s %9s %8s %8s %9s %8s", "family", "median", "p99", "worst", "right",
              "median", "worst", "right", "median", "worst", "right");
  for (int m = kMpsolve; m < kMethods; ++m) std::printf(" %8s", "right");
  std::printf("\n");
  for (const Corpus corpus : corporaToRun()) {
    const FamilyRecord& r = recordOf(corpus);
    const Figures& f = r.atTen[kFindRoots];
    const Figures& e = r.atTen[kExactRoots];
    const Figures& pari = r.atTen[kPari];
    std::printf("  %-28s %8.0f %8.0f %9.0f %8s %8.1f %9.1f %8s %8.0f %9.0f %8s", corpusName(corpus), f.median / 1E3,
                f.p99 / 1E3, f.worst / 1E3, right(f).c_str(), e.median / 1E3, e.worst / 1E3, right(e).c_str(),
                pari.median / 1E3, pari.worst / 1E3, right(pari).c_str());
    for (int m = kMpsolve; m < kMethods; ++m) std::printf(" %8s", r.ran[m] ? right(r.atTen[m]).c_str() : "-");
    std::printf("\n");
  }
}

void printTable() {
  std::printf("\nTime per polynomial in microseconds (fastest of up to %d interleaved rounds; one round for "
              "a call over %.0f ms), and how many polynomials each method showed with every row right, at "
              "degree 10; %d polynomials a family, %d a hard one. ratio: the peer's median and worst over "
              "ours (above 1: ours is faster).\n",
              kRounds, kRepeatBelow / 1E6, polynomialsPerSet(Corpus::uniform, 10),
              polynomialsPerSet(Corpus::clusters, 10));
  std::printf("PARI and MPSolve get the exact coefficients and %ld bits; GSL, Eigen and numpy the doubles. "
              "A row is right when it shows the table row of the true root's nearest double.\n",
              kPeerBits);
  std::printf("numpy.roots runs in Debian's Python, timed there per call with time.perf_counter_ns (the "
              "pipe to it is not counted, Python's call overhead is).\n");
  for (int m = 0; m < kMethods; ++m) {
    if (!peers().present[m]) std::printf("%s skipped: %s\n", kMethodNames[m], peers().missing[m].c_str());
  }
  std::printf("PARI's polroots gives 0 for a part far below its root's size or the largest root's "
              "(the real part -1/(4a) of L x^10 - K (a x - 1)^2's roots near +-iR): the hard sets' "
              "rows counted wrong are to be read with the roots listed at the end.\n");
  std::vector<Finding> wrong, slow;
  for (const Corpus corpus : corporaToRun()) {
    std::printf("\n== %s: %s\n", corpusName(corpus), corpusDescription(corpus));
    std::printf("  %-12s %10s %10s %10s %9s%-12s %8s %8s\n", "method", "median", "p99", "worst", "right", "",
                "median", "worst");
    measureTable(corpus, wrong, slow);
  }

  printSummary();

  std::printf("\nThe worst pass of findRoots per degree, over every family (below degree 10: %d polynomials "
              "a family, %d a hard one; findRoots alone): microseconds\n",
              polynomialsPerSet(Corpus::uniform, 9), polynomialsPerSet(Corpus::clusters, 9));
  for (int degree = 2; degree < 10; ++degree) {
    for (const Corpus corpus : corporaToRun()) {
      const std::vector<int> degrees = degreesOf(corpus);
      if (std::find(degrees.begin(), degrees.end(), degree) != degrees.end()) {
        measureDegree(corpus, degree, wrong, slow);
      }
    }
  }
  std::printf("  %6s %6s %10s %10s %10s %9s  %s\n", "degree", "passes", "median", "p99", "worst", "right",
              "the worst: family, input");
  double worstOfAll = 0;
  for (int degree = 2; degree <= 10; ++degree) {
    const Worst& w = worstPerDegree()[static_cast<std::size_t>(degree)];
    if (w.times.empty()) continue;
    const Figures f = figuresOf(w.times, w.right, 0);
    worstOfAll = std::max(worstOfAll, f.worst);
    char rightText[32];
    std::snprintf(rightText, sizeof rightText, "%d/%d", f.right, f.count);
    std::printf("  %6d %6d %10.1f %10.1f %10.1f %9s  %s: %s\n", degree, f.count, f.median / 1E3, f.p99 / 1E3,
                f.worst / 1E3, rightText, corpusName(w.corpus), w.polynomial->text.c_str());
  }

  addTableGoals();

  if (!wrong.empty()) {
    std::printf("\nShown wrong (first 20 of %zu): polynomial, then shown and true roots\n", wrong.size());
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
  for (std::size_t k = 0; k < slow.size() && k < 8; ++k) {
    const Finding& s = slow[k];
    std::printf("  %8.2f ms  %s, degree %d, %s: %s\n", s.nanoseconds / 1E6, corpusName(s.corpus), s.degree,
                outcomeName(bairstowOutcome(*s.polynomial)), s.polynomial->text.c_str());
  }
}

// ---- Whole passes of the program through a pipe ----

// The program's memory (VmHWM: the peak, VmRSS: now) in KiB; -1 when it cannot be read. (The
// rusage of a child would count the pages it shared with this process before its exec.)
long memoryOf(pid_t pid, const char* field) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return -1;
  long value = -1;
  char line[256];
  const std::string pattern = std::string(field) + ": %ld kB";
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::sscanf(line, pattern.c_str(), &value) == 1) break;
  }
  std::fclose(file);
  return value;
}

// The program on two pipes.
struct Session {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  int answers = 0;
  std::string carry;
};

Session startProgram() {
  Session s;
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return s;
  s.pid = fork();
  if (s.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(WURZELIX_BINARY, WURZELIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  s.in = in[1];
  s.out = out[0];
  return s;
}

void send(const Session& s, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {  // a pass's bytes: the pipe takes them at once
    const ssize_t n = write(s.in, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Reads until the hints of `target` passes are out (the pass done, the program at its closing
// question); false when the program ends or says nothing for 10 s.
bool awaitAnswers(Session& s, int target) {
  while (s.answers < target) {
    pollfd ready{s.out, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(s.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    s.carry.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t at = 0; (at = s.carry.find("Hinweise:", at)) != std::string::npos; at += 9) ++s.answers;
    // Keep less than one mark: a mark split between two reads is counted once.
    if (s.carry.size() > 8) s.carry.erase(0, s.carry.size() - 8);
  }
  return true;
}

// Esc at the closing question, then the program's status; a program that hangs is killed.
int endProgram(Session& s, bool answered) {
  if (answered) send(s, "\x1b");
  close(s.in);
  if (!answered) kill(s.pid, SIGKILL);
  char buffer[65536];
  while (read(s.out, buffer, sizeof buffer) > 0) {
  }
  close(s.out);
  int status = 0;
  waitpid(s.pid, &status, 0);
  return answered ? (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) : -1;
}

// What a person types for the polynomial: the degree, then each coefficient highest power first.
std::string programInput(const Polynomial& p) {
  std::string input = std::to_string(p.degree) + "\n";
  for (int k = p.degree; k >= 0; --k) {
    if (p.coefficients[k] == 0.0) {
      input += "0";
    } else if (p.typed) {
      input += std::to_string(p.exact[k].digits) + "E" + std::to_string(p.exact[k].exponent);
    } else {
      char text[40];
      std::snprintf(text, sizeof text, "%.17G", p.coefficients[k]);
      input += text;
    }
    input += "\n";
  }
  return input;
}

struct ProgramRun {
  double milliseconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// The program with `input` on its standard input: the time until the hints after the table are
// out and its peak memory then; then Esc.
ProgramRun runProgram(const std::string& input) {
  const auto start = Clock::now();
  Session s = startProgram();
  ProgramRun run;
  if (s.pid < 0) return run;
  send(s, input);
  const bool answered = awaitAnswers(s, 1);
  if (answered) {
    run.milliseconds = since(start) / 1E6;
    run.peakKiB = memoryOf(s.pid, "VmHWM");
  }
  run.status = endProgram(s, answered);
  return run;
}

// Each once slow or reported input as typed, one pass, against the pass of x^2 - 3x + 2 in the same
// run (the program's start, the stage's loading and the screen alike), interleaved, 7 rounds.
void printProgramPasses() {
  struct Pass {
    std::string what;
    std::string input;
  };
  std::vector<Pass> passes = {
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
      {"8: 4E-234 1.6E27 1.6E287 0 0 0 0 0 -1E-200", "8\n4E-234\n1.6E27\n1.6E287\n0\n0\n0\n0\n0\n-1E-200\n"},
      {"9: -1E-299 -1.4E-86 -4.9E126 0 0 0 0 0 4E76 -7E46",
       "9\n-1E-299\n-1.4E-86\n-4.9E126\n0\n0\n0\n0\n0\n4E76\n-7E46\n"},
  };
  for (const int degree : {9, 10}) {
    for (const Polynomial& p : polynomials(Corpus::reportedInputs, degree)) {
      std::string what = std::to_string(degree) + ": " + p.text;
      if (what.size() > 48) what = what.substr(0, 45) + "...";
      passes.push_back({what, programInput(p)});
    }
  }
  constexpr int kPassRounds = 7;
  const std::size_t n = passes.size();
  std::vector<std::vector<double>> times(n);
  std::vector<long> peak(n, 0);
  std::vector<int> status(n, 0);
  for (int round = 0; round < kPassRounds; ++round) {
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t i = (step + static_cast<std::size_t>(round)) % n;
      const ProgramRun r = runProgram(passes[i].input);
      times[i].push_back(r.milliseconds);
      peak[i] = std::max(peak[i], r.peakKiB);
      if (r.status != 0) status[i] = r.status;
    }
  }
  std::printf("\nThe program through a pipe, from its start to the hints below the table, %d rounds "
              "interleaved: milliseconds, peak RSS then; ratio: the median over the peer's\n",
              kPassRounds);
  std::printf("  %-48s %8s %8s %8s %10s %6s %6s\n", "input", "median", "p99", "worst", "peak KiB", "ratio",
              "exit");
  double peerMedian = 0;
  long worstPeak = 0;
  double worstPass = 0;
  bool allEnded = true;
  for (std::size_t i = 0; i < n; ++i) {
    std::sort(times[i].begin(), times[i].end());
    const double median = times[i][times[i].size() / 2];
    if (i == 0) peerMedian = median;
    worstPeak = std::max(worstPeak, peak[i]);
    if (i > 0) worstPass = std::max(worstPass, times[i].back() - peerMedian);
    allEnded = allEnded && status[i] == 0;
    std::printf("  %-48s %8.1f %8.1f %8.1f %10ld %6.2f %6d\n", passes[i].what.c_str(), median,
                times[i][static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(times[i].size()))) - 1],
                times[i].back(), peak[i], median / peerMedian, status[i]);
  }
  addGoal(worstPass < 100 && allEnded,
          format("the program's worst pass through a pipe beyond the peer's run under 100 ms, every run "
                 "ending with status 0 (%.1f ms)",
                 worstPass));
  addGoal(worstPeak < 16 * 1024, format("the program's peak RSS under 16 MiB (%.0f KiB)", static_cast<double>(worstPeak)));
}

// ---- Memory over many varied passes ----

// 1,000 passes in one program, ten times through 100 inputs taken from every family and degree in
// turn; its memory after the first 100 passes (every input seen once) and after all 1,000. A leak
// of 100 bytes a pass would add some 88 KiB in between, about 1 % of the program's RSS: the goal's
// bound.
void printMemoryOverPasses() {
  constexpr int kPasses = 1000;
  constexpr int kEarly = 100;
  std::vector<std::vector<const Polynomial*>> candidates;
  for (const Corpus corpus : corporaToRun()) {
    candidates.emplace_back();
    for (const int degree : degreesOf(corpus)) {
      const auto& set = polynomials(corpus, degree);
      for (std::size_t k = 0; k < set.size() && k < 2; ++k) {
        if (!run(kFindRoots, set[k]).failed) candidates.back().push_back(&set[k]);
      }
    }
  }
  std::vector<std::string> inputs;
  for (std::size_t k = 0; static_cast<int>(inputs.size()) < kEarly; ++k) {
    bool any = false;
    for (const auto& family : candidates) {
      if (k >= family.size() || static_cast<int>(inputs.size()) == kEarly) continue;
      inputs.push_back(programInput(*family[k]));
      any = true;
    }
    if (!any) break;
  }
  Session s = startProgram();
  long rssEarly = -1, peakEarly = -1, rssLate = -1, peakLate = -1;
  bool answered = s.pid > 0;
  const auto start = Clock::now();
  for (int pass = 1; pass <= kPasses && answered; ++pass) {
    send(s, (pass > 1 ? " \n" : "") + inputs[static_cast<std::size_t>(pass - 1) % inputs.size()]);
    answered = awaitAnswers(s, pass);
    if (pass == kEarly) {
      rssEarly = memoryOf(s.pid, "VmRSS");
      peakEarly = memoryOf(s.pid, "VmHWM");
    }
    if (pass == kPasses) {
      rssLate = memoryOf(s.pid, "VmRSS");
      peakLate = memoryOf(s.pid, "VmHWM");
    }
  }
  const double seconds = since(start) / 1E9;
  const int status = endProgram(s, answered);
  std::printf("\nMemory over %d varied passes in one program (%zu inputs of every family and degree, "
              "over and over; %.1f s): KiB\n",
              kPasses, inputs.size(), seconds);
  std::printf("  after pass %4d: RSS %7ld, peak %7ld\n", kEarly, rssEarly, peakEarly);
  std::printf("  after pass %4d: RSS %7ld, peak %7ld   exit %d\n", kPasses, rssLate, peakLate, status);
  const double rssRatio = static_cast<double>(rssLate) / static_cast<double>(rssEarly);
  const double peakRatio = static_cast<double>(peakLate) / static_cast<double>(peakEarly);
  addGoal(answered && status == 0 && rssEarly > 0 && rssRatio <= 1.01 && peakRatio <= 1.01,
          format("memory flat over 1,000 varied passes: RSS and peak after pass 1,000 over those after pass "
                 "100 at most 1.01 (%.3f, %.3f)",
                 rssRatio, peakRatio));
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
  // Load the exact stage and start the peers before anything is timed.
  for (const Corpus corpus : corporaToRun()) {
    for (int m = 0; m < kMethods; ++m) {
      if (runsOn(m, corpus)) run(static_cast<Method>(m), polynomials(corpus, 10)[0]);
    }
  }
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!table) return 0;
  printTable();
  printProgramPasses();
  printMemoryOverPasses();
  std::printf("\nGoals (each a ratio to its peer in the same run, or a fixed budget)\n");
  for (const std::string& line : goalLines()) std::printf("%s\n", line.c_str());
  return 0;
}
