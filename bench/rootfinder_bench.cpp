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

constexpr double kEpsilon = 1E-9;  // what the dialogue passes, and the classification's base
constexpr int kDegrees[] = {2, 3, 5, 7, 10, 20};
constexpr int kRounds = 3;
// The peers' precision: a double's 53 bits for the timed runs, far more for a reference.
constexpr long kPeerBits = 53;
constexpr long kReferenceBits = 256;
constexpr double kSlowNanoseconds = 1E6;  // the 1 ms mark

int polynomialsPerSet(int degree) { return degree == 20 ? 100 : 300; }

// ---- The polynomials ----

enum class Corpus { uniform, integerCoefficients, integerRoots, tenthRoots };
constexpr Corpus kCorpora[] = {Corpus::uniform, Corpus::integerCoefficients, Corpus::integerRoots,
                               Corpus::tenthRoots};

const char* corpusName(Corpus corpus) {
  switch (corpus) {
    case Corpus::uniform: return "uniform";
    case Corpus::integerCoefficients: return "integer coefficients";
    case Corpus::integerRoots: return "repeated integer roots";
    case Corpus::tenthRoots: return "repeated tenths";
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

std::vector<Root> pariReference(const Polynomial& p) {
  std::vector<Root> reference;
  for (const PeerRoot& r : pariRoots(p.stage, p.degree, kReferenceBits)) {
    reference.push_back({r.re, r.im});
  }
  return reference;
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
          p.exact[k] = ExactCoefficient{digits, exponent};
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
  }
  return p;
}

std::vector<Polynomial> makeSet(Corpus corpus, int degree) {
  std::mt19937_64 generator(0x5EED0000u + 100u * static_cast<unsigned>(corpus) +
                            static_cast<unsigned>(degree));
  std::vector<Polynomial> set;
  for (int n = 0; n < polynomialsPerSet(degree); ++n) set.push_back(makePolynomial(corpus, degree, generator));
  return set;
}

const std::vector<Polynomial>& polynomials(Corpus corpus, int degree) {
  static std::vector<Polynomial> sets[4][21];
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
    for (const int n : kDegrees) workspace[n] = gsl_poly_complex_workspace_alloc(n + 1);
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
  for (const Corpus corpus : kCorpora) {
    for (int m = 0; m < kMethods; ++m) {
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
        Result r = run(static_cast<Method>(m), p);
        times[m][i] = round == 0 ? r.nanoseconds : std::min(times[m][i], r.nanoseconds);
        last[m] = std::move(r);
      }
    }
    for (int m = 0; m < kMethods; ++m) {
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
  if (degree == 10 && f[kFindRoots].worst > goals.worstDegree10) {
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
  Goals goals;
  std::vector<Finding> wrong, slow;
  for (const Corpus corpus : kCorpora) {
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
    }
    std::printf("%6s %-10s %10s %10s %10s %8s %9s%-12s %6s %6s\n", "degree", "method", "median",
                "p99", "worst", ">1 ms", "right", "", "median", "worst");
    for (const int degree : kDegrees) measureSet(corpus, degree, goals, wrong, slow);
  }

  std::printf("\nGoals\n");
  std::printf("- worst case of findRoots at degree 10 under 16 ms: %s (%.2f ms, %s)\n",
              goals.worstDegree10 < 16E6 ? "met" : "NOT met", goals.worstDegree10 / 1E6,
              goals.worstDegree10Where.c_str());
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Load the exact stage and start the peers before anything is timed.
  for (const Corpus corpus : kCorpora) {
    for (const int degree : kDegrees) {
      for (int m = 0; m < kMethods; ++m) run(static_cast<Method>(m), polynomials(corpus, degree)[0]);
    }
  }
  registerBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
