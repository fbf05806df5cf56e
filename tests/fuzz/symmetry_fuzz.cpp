// A polynomial and its images through findRoots: c p shows the same table, p(-x) the same rows
// with every real part negated, x^k p the same rows and k rows of 0 (polynomial_symmetry.h). The
// exact stage of this build checks the certificate of every answer and ends at once without one.
//
// Input: a first byte 'T' and the polynomial as typed, "degree: highest ... lowest" (each
// coefficient digits, a point, an exponent E: "4E-278", "-1.4E-86"); any other input drives the
// generator of the symmetry test, two bytes a number. A relation that fails prints the polynomial
// and aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "polynomial_symmetry.h"

namespace {

// The bytes as 64-bit numbers: two bytes and a counter through splitmix64, cycling.
struct ByteNumbers {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint64_t count = 0;
  std::uint64_t operator()() {
    std::uint64_t x = ++count * 0x9E3779B97F4A7C15ull;
    if (size > 0) {
      x ^= static_cast<std::uint64_t>(data[at % size]) | static_cast<std::uint64_t>(data[(at + 1) % size]) << 8;
      at += 2;
    }
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
};

// One typed number: [-]digits[.digits][E[-]digits], at most 18 digits; false otherwise.
bool typedNumber(const std::string& text, ExactNumber& out) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::int64_t digits = 0;
  int count = 0;
  int exponent = 0;
  bool point = false;
  for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      if (point) return false;
      point = true;
      continue;
    }
    if (digits == 0 && text[i] == '0') {
      if (point) --exponent;
      continue;
    }
    if (++count > 18) return false;
    digits = digits * 10 + (text[i] - '0');
    if (point) --exponent;
  }
  if (i < text.size() && text[i] == 'E') {
    const std::string rest = text.substr(i + 1);
    if (rest.empty() || rest.size() > 5) return false;
    char* end = nullptr;
    const long e = std::strtol(rest.c_str(), &end, 10);
    if (*end != '\0') return false;
    exponent += static_cast<int>(e);
  } else if (i != text.size()) {
    return false;
  }
  out = ExactNumber{negative ? -digits : digits, digits == 0 ? 0 : exponent};
  return true;
}

bool typedPolynomial(const std::string& text, TypedPolynomial& p) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const int degree = std::atoi(text.substr(0, colon).c_str());
  if (degree < 2 || degree > 10) return false;
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = colon + 1; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += text[i];
    }
  }
  if (static_cast<int>(words.size()) != degree + 1) return false;
  p.assign(static_cast<std::size_t>(degree + 1), ExactNumber{0, 0});
  for (int k = 0; k <= degree; ++k) {
    if (!typedNumber(words[static_cast<std::size_t>(degree - k)], p[static_cast<std::size_t>(k)])) return false;
  }
  return typeable(p);
}

void expect(bool holds, const char* relation, const TypedPolynomial& p) {
  if (holds) return;
  std::fprintf(stderr, "symmetry: %s fails for %s\n", relation, polynomialText(p).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TypedPolynomial p;
  ByteNumbers next{data, size};
  if (size > 0 && data[0] == 'T') {
    if (!typedPolynomial(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), p)) return 0;
  } else {
    p = edgePolynomial(next);
  }
  const SymmetryTable table = symmetryTable(p, kEpsilon);
  // The only error a polynomial can end with: a root beyond the double range.
  expect(table.error == 0 || table.error == kOverflow, "the error", p);
  TypedPolynomial image;
  if (scaledPolynomial(p, next, image)) expect(sameRows(symmetryTable(image, kEpsilon), table), "c p", p);
  expect(reflectionHolds(table, symmetryTable(reflectedPolynomial(p), kEpsilon), kEpsilon), "p(-x)", p);
  if (shiftedPolynomial(p, next, image)) {
    const int k = static_cast<int>(image.size() - p.size());
    expect(sameRows(symmetryTable(image, kEpsilon), shiftedTable(table, k, kEpsilon)), "x^k p", p);
  }
  return 0;
}
