// All roots, real and complex, of a real polynomial of degree 2 to 20: Bairstow's iteration, every
// root checked against the exact roots of the polynomial as typed.
#pragma once

#include <array>
#include <cstdint>

#include "numtext.h"

// The polynomial and its roots live in arrays of 21 (degree 20 plus the constant term, or the
// roots 1..20 with element 0 unused).
constexpr int kArrayCapacity = 21;
using RealArray = std::array<double, kArrayCapacity>;

// The coefficients exactly as typed.
using ExactArray = std::array<ExactNumber, kArrayCapacity>;

// Requires 2 <= degree <= 20 and coefficients[degree] != 0; coefficients[k] is the coefficient of
// x^k, the nearest double to exactCoefficients[k] (a coefficient stored as 0 counts as 0). Writes
// rootReal[1..degree] and rootImag[1..degree] and nothing else: the roots in pairs (slots 1-2,
// 3-4, ...; a conjugate pair positive imaginary part first, or two real roots the larger first),
// the linear root of an odd degree last. Every root shows the table row of the exact root it
// stands for. Error 6 when a root lies beyond the double range.
void findRoots(const RealArray& coefficients, const ExactArray& exactCoefficients,
               RealArray& rootReal, RealArray& rootImag, const std::int16_t& degree,
               const double& epsilon);

// Loads the exact stage, once: its library in lib/wurzelix beside the program's bin folder (or the
// build's own), a regular file of the program's interface version. Error 5 when it is missing or
// refused, 7 when memory ran out; the error's note names the file and the reason.
void loadExactStage();
