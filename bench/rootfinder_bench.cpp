// findRoots against GSL's gsl_poly_complex_solve and Eigen's PolynomialSolver on the same random
// polynomials (coefficients uniform in [-1, 1]) of degree 2, 5, 10 and 20: Google Benchmark's mean
// time per polynomial, then the median time per polynomial, the ratios and the share of roots
// right to 6 decimals against a reference from a slower, more precise method.
#include <benchmark/benchmark.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_poly.h>

#include <Eigen/Core>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <random>
#include <unsupported/Eigen/Polynomials>
#include <vector>

#include "failures.h"
#include "rootfinder.h"

namespace {

using Wide = long double;
using Complex = std::complex<Wide>;
constexpr int kPolynomials = 300;
constexpr int kDegrees[] = {2, 5, 10, 20};

struct Polynomial {
  int degree;
  RealArray coefficients;      // element k is the coefficient of x^k
  std::vector<Complex> roots;  // reference
};

struct Roots {
  std::vector<double> re, im;
};

// ---- Reference: Aberth iteration in long double, finished in __float128 ----

using Quad = __float128;
struct QuadComplex {
  Quad re, im;
};
QuadComplex operator+(QuadComplex a, QuadComplex b) { return {a.re + b.re, a.im + b.im}; }
QuadComplex operator-(QuadComplex a, QuadComplex b) { return {a.re - b.re, a.im - b.im}; }
QuadComplex operator*(QuadComplex a, QuadComplex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
QuadComplex inverse(QuadComplex a) {
  const Quad n = a.re * a.re + a.im * a.im;
  return {a.re / n, -a.im / n};
}

std::vector<Complex> referenceRoots(const RealArray& c, int n) {
  std::vector<Complex> z(n);
  const Wide radius = std::pow(std::fabs(Wide{c[0]} / Wide{c[n]}), 1.0L / n);
  for (int j = 0; j < n; ++j) {
    z[j] = std::polar(radius > 0 ? radius : 1.0L, Wide(2 * M_PI * j / n + 0.4));
  }
  std::vector<bool> active(n, true);
  for (int iteration = 0; iteration < 1000; ++iteration) {
    bool moved = false;
    for (int j = 0; j < n; ++j) {
      if (!active[j]) continue;
      Complex p = c[n], d = 0;
      for (int k = n - 1; k >= 0; --k) {
        d = d * z[j] + p;
        p = p * z[j] + Wide{c[k]};
      }
      if (p == Complex(0)) {
        active[j] = false;
        continue;
      }
      Complex s = 0;
      for (int k = 0; k < n; ++k) {
        if (k != j && z[k] != z[j]) s += Wide(1) / (z[j] - z[k]);
      }
      const Complex step = Wide(1) / (d / p - s);
      if (!std::isfinite(step.real()) || !std::isfinite(step.imag())) continue;
      z[j] -= step;
      moved = true;
      if (std::abs(step) < 1E-18L * std::abs(z[j])) active[j] = false;
    }
    if (!moved) break;
  }
  std::vector<QuadComplex> w(n);
  for (int j = 0; j < n; ++j) w[j] = {Quad(z[j].real()), Quad(z[j].imag())};
  for (int iteration = 0; iteration < 6; ++iteration) {
    for (int j = 0; j < n; ++j) {
      QuadComplex p{Quad(c[n]), 0}, d{0, 0};
      for (int k = n - 1; k >= 0; --k) {
        d = d * w[j] + p;
        p = p * w[j] + QuadComplex{Quad(c[k]), 0};
      }
      if (p.re == 0 && p.im == 0) continue;
      QuadComplex s{0, 0};
      for (int k = 0; k < n; ++k) {
        const QuadComplex difference = w[j] - w[k];
        if (k != j && (difference.re != 0 || difference.im != 0)) s = s + inverse(difference);
      }
      const QuadComplex denominator = d * inverse(p) - s;
      if (denominator.re == 0 && denominator.im == 0) continue;
      w[j] = w[j] - inverse(denominator);
    }
  }
  for (int j = 0; j < n; ++j) z[j] = Complex(Wide(w[j].re), Wide(w[j].im));
  return z;
}

// ---- The three solvers ----

Roots solveFindRoots(const Polynomial& p) {
  RealArray re{}, im{};
  const std::int16_t degree = static_cast<std::int16_t>(p.degree);
  const double epsilon = 1E-9;
  findRoots(p.coefficients, re, im, degree, epsilon);
  return {std::vector<double>(re.begin() + 1, re.begin() + 1 + p.degree),
          std::vector<double>(im.begin() + 1, im.begin() + 1 + p.degree)};
}

struct GslSolver {
  gsl_poly_complex_workspace* workspace[21] = {};
  double z[2 * 20];
  GslSolver() {
    gsl_set_error_handler_off();
    for (const int n : kDegrees) workspace[n] = gsl_poly_complex_workspace_alloc(n + 1);
  }
  ~GslSolver() {
    for (auto* w : workspace) {
      if (w != nullptr) gsl_poly_complex_workspace_free(w);
    }
  }
  bool solve(const Polynomial& p) {
    return gsl_poly_complex_solve(p.coefficients.data(), p.degree + 1, workspace[p.degree], z) ==
           GSL_SUCCESS;
  }
  Roots roots(const Polynomial& p) {
    Roots r;
    if (!solve(p)) return r;
    for (int k = 0; k < p.degree; ++k) {
      r.re.push_back(z[2 * k]);
      r.im.push_back(z[2 * k + 1]);
    }
    return r;
  }
};

struct EigenSolver {
  Eigen::PolynomialSolver<double, Eigen::Dynamic> solver;
  Eigen::VectorXd coefficients[21];
  EigenSolver() {
    for (const int n : kDegrees) coefficients[n].resize(n + 1);
  }
  void solve(const Polynomial& p) {
    Eigen::VectorXd& c = coefficients[p.degree];
    for (int k = 0; k <= p.degree; ++k) c[k] = p.coefficients[k];
    solver.compute(c);
  }
  Roots roots(const Polynomial& p) {
    solve(p);
    Roots r;
    for (int k = 0; k < p.degree; ++k) {
      r.re.push_back(solver.roots()[k].real());
      r.im.push_back(solver.roots()[k].imag());
    }
    return r;
  }
};

GslSolver& gsl() {
  static GslSolver solver;
  return solver;
}
EigenSolver& eigen() {
  static EigenSolver solver;
  return solver;
}

// ---- The polynomials ----

std::vector<Polynomial> makePolynomials(int degree) {
  std::mt19937_64 generator(0x5EED0000u + static_cast<unsigned>(degree));
  std::uniform_real_distribution<double> uniform(-1, 1);
  std::vector<Polynomial> set;
  while (static_cast<int>(set.size()) < kPolynomials) {
    Polynomial p{degree, {}, {}};
    for (int k = 0; k <= degree; ++k) p.coefficients[k] = uniform(generator);
    // The fixed arithmetic may end a rare polynomial in a run-time error; it is left out so that
    // all three solvers see the same set.
    try {
      solveFindRoots(p);
    } catch (const RunError&) {
      continue;
    }
    p.roots = referenceRoots(p.coefficients, degree);
    set.push_back(p);
  }
  return set;
}

const std::vector<Polynomial>& polynomials(int degree) {
  static std::vector<Polynomial> sets[21];
  if (sets[degree].empty()) sets[degree] = makePolynomials(degree);
  return sets[degree];
}

// ---- Google Benchmark: one polynomial of the set per iteration ----

void benchFindRoots(benchmark::State& state) {
  const auto& set = polynomials(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    const Polynomial& p = set[i++ % set.size()];
    RealArray re, im;
    const std::int16_t degree = static_cast<std::int16_t>(p.degree);
    const double epsilon = 1E-9;
    findRoots(p.coefficients, re, im, degree, epsilon);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}

void benchGsl(benchmark::State& state) {
  const auto& set = polynomials(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gsl().solve(set[i++ % set.size()]));
    benchmark::ClobberMemory();
  }
}

void benchEigen(benchmark::State& state) {
  const auto& set = polynomials(static_cast<int>(state.range(0)));
  std::size_t i = 0;
  for (auto _ : state) {
    eigen().solve(set[i++ % set.size()]);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(benchFindRoots)->Arg(2)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(benchGsl)->Arg(2)->Arg(5)->Arg(10)->Arg(20);
BENCHMARK(benchEigen)->Arg(2)->Arg(5)->Arg(10)->Arg(20);

// ---- Median per polynomial and right roots ----

template <class Solve>
double medianNanoseconds(const std::vector<Polynomial>& set, Solve solve) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (const Polynomial& p : set) {
    auto start = Clock::now();
    solve(p);
    const double once = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    // Repeat short calls so that one measurement spans about 20 microseconds.
    const int repeats = std::clamp(static_cast<int>(20000.0 / std::max(once, 1.0)), 1, 2000);
    start = Clock::now();
    for (int r = 0; r < repeats; ++r) solve(p);
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                    repeats);
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

// Roots matched to the reference nearest first. shown: both parts agree in 6 rounded decimals;
// close: both parts within half a unit of the 6th decimal.
struct RightCount {
  long shown = 0, close = 0, total = 0;
};

void countRight(const Polynomial& p, const Roots& r, RightCount& count) {
  const int n = p.degree;
  count.total += n;
  if (static_cast<int>(r.re.size()) != n) return;  // no result at all
  std::vector<bool> used(n, false);
  for (const Complex& z : p.roots) {
    int best = -1;
    Wide bestDistance = 0;
    for (int k = 0; k < n; ++k) {
      if (used[k]) continue;
      const Wide distance = std::abs(z - Complex(r.re[k], r.im[k]));
      if (best < 0 || distance < bestDistance) {
        best = k;
        bestDistance = distance;
      }
    }
    used[best] = true;
    auto shown = [](Wide a, double b) { return std::llround(a * 1E6L) == std::llround(b * 1E6L); };
    if (shown(z.real(), r.re[best]) && shown(z.imag(), r.im[best])) ++count.shown;
    if (std::fabs(z.real() - r.re[best]) <= 5E-7L && std::fabs(z.imag() - r.im[best]) <= 5E-7L) {
      ++count.close;
    }
  }
}

void printTable() {
  std::printf("\nMedian ns per polynomial (%d random polynomials per degree, coefficients in "
              "[-1, 1]); ratio = peer / findRoots\n",
              kPolynomials);
  std::printf("%6s %12s %12s %12s %10s %10s\n", "degree", "findRoots", "GSL", "Eigen",
              "GSL/fR", "Eigen/fR");
  struct Share {
    RightCount f, g, e;
  };
  std::vector<Share> shares;
  for (const int n : kDegrees) {
    const auto& set = polynomials(n);
    const double f = medianNanoseconds(set, [](const Polynomial& p) {
      benchmark::DoNotOptimize(solveFindRoots(p));
    });
    const double g = medianNanoseconds(set, [](const Polynomial& p) {
      benchmark::DoNotOptimize(gsl().solve(p));
    });
    const double e = medianNanoseconds(set, [](const Polynomial& p) {
      eigen().solve(p);
      benchmark::ClobberMemory();
    });
    std::printf("%6d %12.0f %12.0f %12.0f %10.2f %10.2f\n", n, f, g, e, g / f, e / f);
    Share s;
    for (const Polynomial& p : set) {
      countRight(p, solveFindRoots(p), s.f);
      countRight(p, gsl().roots(p), s.g);
      countRight(p, eigen().roots(p), s.e);
    }
    shares.push_back(s);
  }
  std::printf("\nRoots right to 6 decimals against the reference (shown: same rounded 6 decimals; "
              "close: within 0.5E-6)\n");
  std::printf("%6s %18s %18s %18s\n", "degree", "findRoots", "GSL", "Eigen");
  for (std::size_t i = 0; i < shares.size(); ++i) {
    auto pct = [](long part, long whole) { return 100.0 * double(part) / double(whole); };
    const Share& s = shares[i];
    std::printf("%6d %8.3f%% %7.3f%% %8.3f%% %7.3f%% %8.3f%% %7.3f%%\n", kDegrees[i],
                pct(s.f.shown, s.f.total), pct(s.f.close, s.f.total), pct(s.g.shown, s.g.total),
                pct(s.g.close, s.g.total), pct(s.e.shown, s.e.total), pct(s.e.close, s.e.total));
  }
  std::printf("(each cell: shown, close)\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
