// What the parts of number text share among themselves and with their tests: the power table of
// the decimal conversion and the buffer the texts are built in.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <string_view>

// A text of at most Capacity characters built in place: a number text and a field text have a
// longest form known in advance, so neither needs memory until the finished text is copied out.
template <std::size_t Capacity>
struct BoundedText {
  char chars[Capacity];
  std::size_t length = 0;
  void put(char c) {
    assert(length < Capacity);
    chars[length++] = c;
  }
  void put(char c, int count) {
    for (int i = 0; i < count; ++i) put(c);
  }
  void put(std::string_view text) {
    for (const char c : text) put(c);
  }
  std::string_view view() const { return {chars, length}; }
};

// The exponents n of the table: 10^n and 10^-n for these n. Any |k| up to 383 is a sum of at most
// one entry from each group of seven (its octal digits), which covers every double.
inline constexpr std::array<int, 19> kPowerExponents = {
    1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32, 40, 48, 56, 64, 128, 192, 256, 320};

// 10^n for the n above, each the 80-bit value nearest to the exact power.
inline constexpr std::array<long double, 19> kPowersOfTen = {
    0xA.000000000000000p+0L,     // 1e1
    0xC.800000000000000p+3L,     // 1e2
    0xF.A00000000000000p+6L,     // 1e3
    0x9.C40000000000000p+10L,    // 1e4
    0xC.350000000000000p+13L,    // 1e5
    0xF.424000000000000p+16L,    // 1e6
    0x9.896800000000000p+20L,    // 1e7
    0xB.EBC200000000000p+23L,    // 1e8
    0x8.E1BC9BF04000000p+50L,    // 1e16
    0xD.3C21BCECCEDA100p+76L,    // 1e24
    0x9.DC5ADA82B70B59Ep+103L,   // 1e32
    0xE.B194F8E1AE525FDp+129L,   // 1e40
    0xA.F298D050E4395D7p+156L,   // 1e48
    0x8.2818F1281ED44A0p+183L,   // 1e56
    0xC.2781F49FFCFA6D5p+209L,   // 1e64
    0x9.3BA47C980E98CE0p+422L,   // 1e128
    0xE.070F78D3927556Bp+634L,   // 1e192
    0xA.A7EEBFB9DF9DE8Ep+847L,   // 1e256
    0x8.1842F29F2CCE376p+1060L,  // 1e320
};

// 10^-n for the n above, each the 80-bit value nearest to the exact power.
inline constexpr std::array<long double, 19> kNegativePowersOfTen = {
    0xC.CCCCCCCCCCCCCCDp-7L,     // 1e-1
    0xA.3D70A3D70A3D70Ap-10L,    // 1e-2
    0x8.3126E978D4FDF3Bp-13L,    // 1e-3
    0xD.1B71758E219652Cp-17L,    // 1e-4
    0xA.7C5AC471B478423p-20L,    // 1e-5
    0x8.637BD05AF6C69B6p-23L,    // 1e-6
    0xD.6BF94D5E57A42BCp-27L,    // 1e-7
    0xA.BCC77118461CEFDp-30L,    // 1e-8
    0xE.69594BEC44DE15Bp-57L,    // 1e-16
    0x9.ABE14CD44753B53p-83L,    // 1e-24
    0xC.FB11EAD453994BAp-110L,   // 1e-32
    0x8.B61313BBABCE2C6p-136L,   // 1e-40
    0xB.B127C53B17EC159p-163L,   // 1e-48
    0xF.B158592BE068D2Fp-190L,   // 1e-56
    0xA.87FEA27A539E9A5p-216L,   // 1e-64
    0xD.DD0467C64BCE4A1p-429L,   // 1e-128
    0x9.1FF83775423CC06p-641L,   // 1e-192
    0xC.0314325637A193Ap-854L,   // 1e-256
    0xF.D00B897478238D1p-1067L,  // 1e-320
};
