// All roots, real and complex, of a real polynomial of degree 2 to 20, by Bairstow's iteration.
#pragma once

#include <array>
#include <cstdint>

// The polynomial and its roots live in arrays of 21 (degree 20 plus the constant term, or the
// roots 1..20 with element 0 unused).
constexpr int kArrayCapacity = 21;
using RealArray = std::array<double, kArrayCapacity>;

// Requires 2 <= degree <= 20 and coefficients[degree] != 0. coefficients[k] is the coefficient of
// x^k. Writes rootReal[1..degree] and rootImag[1..degree] and nothing else; a complex pair is stored
// positive imaginary part first. Arithmetic failures raise errors 6 and 11.
void findRoots(const RealArray& coefficients, RealArray& rootReal, RealArray& rootImag,
               const std::int16_t& degree, const double& epsilon);
