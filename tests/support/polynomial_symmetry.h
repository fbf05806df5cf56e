// Polynomials at the exact stage's edges and the images whose tables follow from theirs: c p (the
// same table), p(-x) (every real part negated), x^k p (k rows of 0 more). Shared by the symmetry
// test and the symmetry fuzz target; random numbers come from `next`, any callable giving 64 bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "failures.h"
#include "numtext.h"
#include "rootfinder.h"

// Coefficients as typed, lowest power first.
using TypedPolynomial = std::vector<ExactNumber>;

inline std::string typedText(const ExactNumber& e) {
  return std::to_string(e.digits) + "E" + std::to_string(e.exponent);
}

inline double typedValue(const ExactNumber& e) {
  return e.digits == 0 ? 0.0 : std::strtod(typedText(e).c_str(), nullptr);
}

// "degree: highest ... lowest".
inline std::string polynomialText(const TypedPolynomial& p) {
  std::string text = std::to_string(p.size() - 1) + ":";
  for (auto it = p.rbegin(); it != p.rend(); ++it) text += " " + (it->digits == 0 ? std::string("0") : typedText(*it));
  return text;
}

// Whether every coefficient that is not 0 has a finite double that is not 0, as the user can type.
inline bool typeable(const TypedPolynomial& p) {
  for (const ExactNumber& e : p) {
    if (e.digits == 0) continue;
    const double v = typedValue(e);
    if (!std::isfinite(v) || v == 0.0) return false;
  }
  return !p.empty() && p.back().digits != 0;
}

// Degree 2 to 10; a quarter of the lower coefficients 0; mantissas of 1 to 18 digits; sizes
// across the whole double range (a tenth of them subnormal), or for a third of the polynomials
// within 1E-3 to 1E3.
// K x^(n-m) (x - a)^m + L, m = 2 or 3: a double or triple root at a (1E150 to 1E305, either
// sign) beside n - m roots near 0, K and L from 5E-324 to 1E300 of either sign; false where a
// coefficient cannot be typed.
template <class Next>
bool clusterPolynomial(Next& next, TypedPolynomial& p) {
  const int n = 5 + static_cast<int>(next() % 6);
  const int m = 2 + static_cast<int>(next() % 2);
  const auto small = [&next]() {
    return static_cast<std::int64_t>(1 + next() % 9) * (next() % 2 == 0 ? 1 : -1);
  };
  const std::int64_t ad = small(), kd = small(), ld = small();
  const int ae = 150 + static_cast<int>(next() % 156);
  const int ke = static_cast<int>(next() % 624) - 324;
  const int le = static_cast<int>(next() % 624) - 324;
  p.assign(static_cast<std::size_t>(n + 1), ExactNumber{0, 0});
  // (x - a)^m: binomials 1, -m a, ..., (-a)^m at x^m down to x^0, times K, moved up by n - m.
  std::int64_t binomial = 1;
  std::int64_t power = 1;
  for (int j = 0; j <= m; ++j) {
    p[static_cast<std::size_t>(n - j)] = ExactNumber{kd * binomial * power, ke + j * ae};
    binomial = binomial * (m - j) / (j + 1);
    power *= -ad;
  }
  p[0] = ExactNumber{ld, le};
  return typeable(p);
}

template <class Next>
TypedPolynomial edgePolynomial(Next& next) {
  if (next() % 4 == 0) {
    TypedPolynomial cluster;
    for (int attempt = 0; attempt < 16; ++attempt) {
      if (clusterPolynomial(next, cluster)) return cluster;
    }
  }
  const int degree = 2 + static_cast<int>(next() % 9);
  const bool ordinary = next() % 3 == 0;
  TypedPolynomial p(static_cast<std::size_t>(degree + 1));
  for (int k = 0; k <= degree; ++k) {
    if (k < degree && next() % 4 == 0) continue;
    for (int attempt = 0; attempt < 8; ++attempt) {
      const int digitCount = 1 + static_cast<int>(next() % 18);
      std::int64_t digits = 1 + static_cast<std::int64_t>(next() % 9);
      for (int d = 1; d < digitCount; ++d) digits = digits * 10 + static_cast<std::int64_t>(next() % 10);
      if (next() % 2 == 0) digits = -digits;
      int magnitude = 0;
      if (ordinary) {
        magnitude = static_cast<int>(next() % 7) - 3;
      } else if (next() % 10 == 0) {
        magnitude = -308 - static_cast<int>(next() % 16);
      } else {
        magnitude = static_cast<int>(next() % 616) - 308;
      }
      const ExactNumber e{digits, magnitude - (digitCount - 1)};
      const double v = typedValue(e);
      if (std::isfinite(v) && v != 0.0) {
        p[static_cast<std::size_t>(k)] = e;
        break;
      }
    }
  }
  if (p.back().digits == 0) p.back() = ExactNumber{1, 0};
  return p;
}

// c p for c a power of 10 (10^-15 to 10^15), of 2 or of 1/2 (up to 16): false where a
// coefficient would leave the range or its 18 digits.
template <class Next>
bool scaledPolynomial(const TypedPolynomial& p, Next& next, TypedPolynomial& out) {
  out = p;
  const int kind = static_cast<int>(next() % 3);
  const int power = 1 + static_cast<int>(next() % 4);
  const int shift = static_cast<int>(next() % 31) - 15;
  for (ExactNumber& e : out) {
    if (e.digits == 0) continue;
    if (kind == 0) {
      e.exponent += shift;
    } else {
      const std::int64_t factor = kind == 1 ? (std::int64_t{1} << power) : static_cast<std::int64_t>(std::pow(5, power));
      if (std::llabs(e.digits) >= 999999999999999999 / factor) return false;
      e.digits *= factor;
      if (kind == 2) e.exponent -= power;  // times 5^power / 10^power
    }
  }
  return typeable(out);
}

// p(-x): the odd coefficients negated.
inline TypedPolynomial reflectedPolynomial(const TypedPolynomial& p) {
  TypedPolynomial out = p;
  for (std::size_t k = 1; k < out.size(); k += 2) out[k].digits = -out[k].digits;
  return out;
}

// x^k p, k from 1 to what degree 10 leaves (false where it leaves nothing).
template <class Next>
bool shiftedPolynomial(const TypedPolynomial& p, Next& next, TypedPolynomial& out) {
  const int room = 11 - static_cast<int>(p.size());
  if (room <= 0) return false;
  const int k = 1 + static_cast<int>(next() % static_cast<unsigned>(room));
  out.assign(static_cast<std::size_t>(k), ExactNumber{0, 0});
  out.insert(out.end(), p.begin(), p.end());
  return true;
}

// A table: the roots shown, their rows sorted, or the run-time error the pass ends with.
struct SymmetryTable {
  unsigned error = 0;
  std::vector<std::pair<double, double>> roots;
  std::vector<std::string> rows;
};

inline std::string symmetryRow(double re, double im, double epsilon) {
  const RootRowFields f = rootRowFields(re, im, epsilon);
  return f.real + " " + f.imag + " * i " + std::string(f.classification);
}

inline SymmetryTable tableWithRoots(unsigned error, std::vector<std::pair<double, double>> roots,
                                    double epsilon) {
  SymmetryTable table{error, std::move(roots), {}};
  for (const auto& [re, im] : table.roots) table.rows.push_back(symmetryRow(re, im, epsilon));
  std::sort(table.rows.begin(), table.rows.end());
  return table;
}

inline SymmetryTable symmetryTable(const TypedPolynomial& p, double epsilon) {
  const int degree = static_cast<int>(p.size()) - 1;
  RealArray coefficients{};
  ExactArray exact{};
  for (int k = 0; k <= degree; ++k) {
    exact[k] = p[static_cast<std::size_t>(k)];
    coefficients[k] = typedValue(exact[k]);
  }
  RealArray re{}, im{};
  try {
    findRoots(coefficients, exact, re, im, static_cast<std::int16_t>(degree), epsilon);
  } catch (const RunError& error) {
    return SymmetryTable{error.number, {}, {}};
  }
  std::vector<std::pair<double, double>> roots;
  for (int k = 1; k <= degree; ++k) roots.emplace_back(re[k], im[k]);
  return tableWithRoots(0, std::move(roots), epsilon);
}

// Whether the table of p(-x) shows the rows of p with every real part negated. A real field
// "0.000000" is a true 0 or a tiny positive part, whose mirror image shows "-0.000000": the rows
// agree once the minus of a real field "-0.000000" is set aside, and neither table has more such
// minus signs than the other has real fields "0.000000". A root whose double shows its row keeps
// its own bits, and a negative real part's field holds a digit fewer than a positive one's, so the
// double kept for a negative part may show another digit once negated. Then each root of p is
// paired with one of the image's that shows alike in the sign of either table.
inline bool reflectionHolds(const SymmetryTable& p, const SymmetryTable& mirrored, double epsilon) {
  if (p.error != mirrored.error || p.roots.size() != mirrored.roots.size()) return false;
  const auto trimmed = [](const std::string& field) { return field.substr(field.find_first_not_of(' ')); };
  // A root's row with the minus of "-0.000000" set aside.
  const auto row = [&](double re, double im) {
    RootRowFields f = rootRowFields(re, im, epsilon);
    if (trimmed(f.real) == "-0.000000") f.real[f.real.find('-')] = ' ';
    return f.real + " " + f.imag + " * i " + std::string(f.classification);
  };
  // Per table: its real fields "0.000000" and "-0.000000", its roots and their rows (p's with every
  // real part negated).
  int plain[2] = {0, 0};
  int minus[2] = {0, 0};
  std::vector<std::pair<double, double>> roots[2];
  std::vector<std::string> rows[2];
  const SymmetryTable* tables[2] = {&p, &mirrored};
  for (int t = 0; t < 2; ++t) {
    for (const auto& [re, im] : tables[t]->roots) {
      const std::string own = trimmed(rootRowFields(re, im, epsilon).real);
      if (own == "0.000000") ++plain[t];
      if (own == "-0.000000") ++minus[t];
      roots[t].emplace_back(t == 0 ? -re : re, im);
      rows[t].push_back(row(t == 0 ? -re : re, im));
    }
    std::sort(rows[t].begin(), rows[t].end());
  }
  // The rows alike; or, where a root shows its row only in its own sign, the roots of the two
  // tables paired one to one (augmenting paths), each pair alike in the sign of one of them.
  bool alike = rows[0] == rows[1];
  const std::size_t n = roots[0].size();
  const auto pairs = [&](std::size_t a, std::size_t b) {
    const auto [re0, im0] = roots[0][a];
    const auto [re1, im1] = roots[1][b];
    return row(re0, im0) == row(re1, im1) || row(-re0, im0) == row(-re1, im1);
  };
  std::vector<int> partner(n, -1);  // of each root of the image, the root of p it is paired with
  std::vector<bool> tried;
  const auto augment = [&](auto& self, std::size_t a) -> bool {
    for (std::size_t b = 0; b < n; ++b) {
      if (tried[b] || !pairs(a, b)) continue;
      tried[b] = true;
      if (partner[b] < 0 || self(self, static_cast<std::size_t>(partner[b]))) {
        partner[b] = static_cast<int>(a);
        return true;
      }
    }
    return false;
  };
  for (std::size_t a = 0; !alike && a < n; ++a) {
    tried.assign(n, false);
    if (!augment(augment, a)) break;
    alike = a + 1 == n;
  }
  // A true tiny negative part of one is a tiny positive one of the other, shown "0.000000" there.
  return alike && minus[1] <= plain[0] && minus[0] <= plain[1];
}

// The table x^k p must show: k rows of 0 more.
inline SymmetryTable shiftedTable(const SymmetryTable& t, int k, double epsilon) {
  std::vector<std::pair<double, double>> roots = t.roots;
  if (t.error == 0) roots.insert(roots.end(), static_cast<std::size_t>(k), {0.0, 0.0});
  return tableWithRoots(t.error, std::move(roots), epsilon);
}

inline bool sameRows(const SymmetryTable& a, const SymmetryTable& b) {
  return a.error == b.error && a.rows == b.rows;
}
