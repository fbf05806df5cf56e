// Holders of FLINT and Arb values: each initialised where it is declared and cleared where its
// scope ends, so that no init or clear is written by hand. They change nothing the libraries
// compute: initialising allocates nothing (a vector allocates once, at its declaration, as
// _acb_vec_init does). An allocation that fails ends the program from inside the C frames
// (exactstage_boundary.cpp) and nothing is unwound or cleared, with or without them.
#pragma once

#include <acb.h>
#include <acb_poly.h>
#include <arb.h>
#include <arf.h>
#include <flint/fmpz.h>
#include <flint/fmpz_poly.h>
#include <flint/fmpz_poly_factor.h>
#include <mag.h>

namespace exactstage {

// How a value of the C type S is initialised and cleared (and, for a ball, copied).
template <typename S>
struct HeldOps;

template <>
struct HeldOps<arb_struct> {
  static void init(arb_struct* x) { arb_init(x); }
  static void clear(arb_struct* x) { arb_clear(x); }
};

template <>
struct HeldOps<acb_struct> {
  static void init(acb_struct* x) { acb_init(x); }
  static void clear(acb_struct* x) { acb_clear(x); }
  static void set(acb_struct* x, const acb_struct* y) { acb_set(x, y); }
};

template <>
struct HeldOps<arf_struct> {
  static void init(arf_struct* x) { arf_init(x); }
  static void clear(arf_struct* x) { arf_clear(x); }
};

template <>
struct HeldOps<mag_struct> {
  static void init(mag_struct* x) { mag_init(x); }
  static void clear(mag_struct* x) { mag_clear(x); }
};

template <>
struct HeldOps<fmpz> {
  static void init(fmpz* x) { fmpz_init(x); }
  static void clear(fmpz* x) { fmpz_clear(x); }
};

template <>
struct HeldOps<fmpz_poly_struct> {
  static void init(fmpz_poly_struct* x) { fmpz_poly_init(x); }
  static void clear(fmpz_poly_struct* x) { fmpz_poly_clear(x); }
};

template <>
struct HeldOps<acb_poly_struct> {
  static void init(acb_poly_struct* x) { acb_poly_init(x); }
  static void clear(acb_poly_struct* x) { acb_poly_clear(x); }
};

template <>
struct HeldOps<fmpz_poly_factor_struct> {
  static void init(fmpz_poly_factor_struct* x) { fmpz_poly_factor_init(x); }
  static void clear(fmpz_poly_factor_struct* x) { fmpz_poly_factor_clear(x); }
};

// One value, used wherever the libraries take their `_t` type. Copied only where the type has a
// set (a copy is a value initialised, then set).
template <typename S>
class Held {
 public:
  Held() { HeldOps<S>::init(value_); }
  ~Held() { HeldOps<S>::clear(value_); }
  Held(const Held& other)
    requires requires { HeldOps<S>::set; }
      : Held() {
    HeldOps<S>::set(value_, other.value_);
  }
  Held& operator=(const Held& other)
    requires requires { HeldOps<S>::set; }
  {
    HeldOps<S>::set(value_, other.value_);
    return *this;
  }

  S* get() { return value_; }
  const S* get() const { return value_; }
  operator S*() { return value_; }
  operator const S*() const { return value_; }
  S* operator->() { return value_; }
  const S* operator->() const { return value_; }

 private:
  S value_[1];
};

using Arb = Held<arb_struct>;
using Acb = Held<acb_struct>;
using Arf = Held<arf_struct>;
using Mag = Held<mag_struct>;
using Fmpz = Held<fmpz>;
using FmpzPoly = Held<fmpz_poly_struct>;
using AcbPoly = Held<acb_poly_struct>;
using FmpzPolyFactor = Held<fmpz_poly_factor_struct>;

// A vector of n boxes, as _acb_vec_init gives it.
class AcbVector {
 public:
  explicit AcbVector(slong n) : size_(n), values_(_acb_vec_init(n)) {}
  ~AcbVector() { _acb_vec_clear(values_, size_); }
  AcbVector(const AcbVector&) = delete;
  AcbVector& operator=(const AcbVector&) = delete;

  acb_ptr get() const { return values_; }
  operator acb_ptr() const { return values_; }

 private:
  slong size_;
  acb_ptr values_;
};

}  // namespace exactstage
