// Any text through parseNumber for both targets: a number, bad text, or errors 6 and 13, and
// nothing else; no arithmetic trap on the way. The two targets must agree on everything but the
// range of the integer.
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "console.h"
#include "line_input.h"

namespace {

enum class Kind { Value, BadText, Overflow, TypeMismatch };

struct Result {
  Kind kind;
  double value = 0.0;
};

Result convert(std::string_view text, NumberTarget target) {
  try {
    const std::optional<double> value = parseNumber(text, target);
    return value ? Result{Kind::Value, *value} : Result{Kind::BadText};
  } catch (const RunError& error) {
    if (error.number == kOverflow) return {Kind::Overflow};
    if (error.number == kTypeMismatch) return {Kind::TypeMismatch};
    std::abort();  // no other error may come out of the conversion
  }
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The program runs with these traps on: the conversion must never trip one.
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Result real = convert(text, NumberTarget::Double);
  const Result whole = convert(text, NumberTarget::Integer16);
  fedisableexcept(FE_ALL_EXCEPT);

  if (real.kind == Kind::Value) check(std::isfinite(real.value));
  if (whole.kind == Kind::Value) {
    check(std::isfinite(whole.value) && whole.value == std::trunc(whole.value));
    check(whole.value >= -32768 && whole.value <= 32767);
  }
  // The targets differ only in the last step: the integer's rounding and range.
  if (real.kind != Kind::Value) {
    check(whole.kind == real.kind);
  } else {
    const double rounded = std::nearbyint(real.value);
    if (rounded < -32768 || rounded > 32767) {
      check(whole.kind == Kind::Overflow);
    } else {
      check(whole.kind == Kind::Value && whole.value == rounded);
    }
  }
  return 0;
}
