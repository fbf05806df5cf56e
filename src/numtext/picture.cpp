// Picture formatting: numbers written through a template whose runs of special characters mark
// fields; every other character is written as it stands. The caller writes the text it makes.
#include <optional>
#include <string>
#include <utility>

#include "failures.h"
#include "numtext.h"
#include "numtext_internal.h"

namespace {

// A numeric field may have at most this many digit positions, point and decimals together.
constexpr int kMaxFieldLength = 24;
// Wide enough for any field text: a field of 24 characters, the "%" mark, up to four characters
// of overflow or the exponent, and the signs.
constexpr std::size_t kFieldTextCapacity = 48;

enum class FieldKind : std::uint8_t { Numeric, Text };

// What the scan found for one field.
struct FieldDescription {
  FieldKind kind = FieldKind::Numeric;
  // Numeric fields:
  int integerPositions = 0;  // I: # before the point, plus commas, **, $$ and a leading +
  bool hasPoint = false;
  int decimals = 0;          // F: # after the point
  bool commas = false;       // group the integer digits by threes
  bool starFill = false;     // ** : unused positions show *
  bool dollar = false;       // $$ : a $ right before the digits
  bool leadingPlus = false;  // + before the field: the sign is always written
  bool trailingMinus = false;
  bool trailingPlus = false;
  int exponentDigits = 0;    // 2 for ^^^^, 3 for ^^^^^, 0 for the fixed form
  // Text fields: 1 for !, n + 2 for backslashes with n blanks between, 0 for & (the whole text).
  int textWidth = 0;
};

// The scan state of one formatPicture call.
struct PictureScan {
  std::string_view picture;
  std::size_t position = 0;  // next character to scan
  std::optional<FieldDescription> waiting;
  std::string text;          // made so far
};

// A field text being built.
using FieldText = BoundedText<kFieldTextCapacity>;

char at(std::string_view s, std::size_t i) { return i < s.size() ? s[i] : '\0'; }

bool startsWith(std::string_view s, std::size_t i, std::string_view prefix) {
  return s.substr(std::min(i, s.size())).starts_with(prefix);
}

// A numeric field starts at i: #, .#, **, $$, or a + right before one of these.
bool numericFieldAt(std::string_view s, std::size_t i, bool allowPlus = true) {
  const char c = at(s, i);
  if (c == '#') return true;
  if (c == '.' && at(s, i + 1) == '#') return true;
  if (startsWith(s, i, "**") || startsWith(s, i, "$$")) return true;
  return allowPlus && c == '+' && numericFieldAt(s, i + 1, false);
}

// The length of a backslash text field starting at i, or 0 when the backslash is literal.
std::size_t backslashFieldLength(std::string_view s, std::size_t i) {
  if (at(s, i) != '\\') return 0;
  std::size_t j = i + 1;
  while (at(s, j) == ' ') ++j;
  return at(s, j) == '\\' ? j - i + 1 : 0;
}

FieldDescription readNumericField(PictureScan& scan) {
  const std::string_view s = scan.picture;
  std::size_t& i = scan.position;
  FieldDescription f;
  if (at(s, i) == '+') {
    f.leadingPlus = true;
    ++f.integerPositions;
    ++i;
  }
  if (startsWith(s, i, "**")) {
    f.starFill = true;
    f.integerPositions += 2;
    i += 2;
    if (at(s, i) == '$') {
      f.dollar = true;
      ++f.integerPositions;
      ++i;
    }
  } else if (startsWith(s, i, "$$")) {
    f.dollar = true;
    f.integerPositions += 2;
    i += 2;
  }
  bool anyPosition = f.starFill || f.dollar;
  for (;; ++i) {
    const char c = at(s, i);
    if (c == '#') {
      anyPosition = true;
    } else if (c == ',' && anyPosition) {
      f.commas = true;
    } else {
      break;
    }
    ++f.integerPositions;
  }
  if (at(s, i) == '.') {
    f.hasPoint = true;
    for (++i; at(s, i) == '#'; ++i) ++f.decimals;
  }
  if (startsWith(s, i, "^^^^^")) {
    f.exponentDigits = 3;
    i += 5;
  } else if (startsWith(s, i, "^^^^")) {
    f.exponentDigits = 2;
    i += 4;
  }
  if (at(s, i) == '-') {
    f.trailingMinus = true;
    ++i;
  } else if (at(s, i) == '+' && !f.leadingPlus) {
    f.trailingPlus = true;
    ++i;
  }
  if (f.integerPositions + (f.hasPoint ? 1 : 0) + f.decimals > kMaxFieldLength) {
    raiseRunError(kIllegalFunctionCall);
  }
  return f;
}

// Writes literals from the scan position up to the next field, which is left waiting, or to the
// end of the template, where no field is left waiting.
void scanToField(PictureScan& scan) {
  const std::string_view s = scan.picture;
  scan.waiting.reset();
  while (scan.position < s.size()) {
    const std::size_t i = scan.position;
    const char c = s[i];
    if (numericFieldAt(s, i)) {
      scan.waiting = readNumericField(scan);
      return;
    }
    if (c == '!' || c == '&') {
      scan.waiting = FieldDescription{.kind = FieldKind::Text, .textWidth = c == '!' ? 1 : 0};
      ++scan.position;
      return;
    }
    if (const std::size_t length = backslashFieldLength(s, i); length != 0) {
      scan.waiting = FieldDescription{.kind = FieldKind::Text, .textWidth = static_cast<int>(length)};
      scan.position += length;
      return;
    }
    if (c == '_' && i + 1 < s.size()) {
      scan.text.push_back(s[i + 1]);  // the escaped character, whatever it is
      scan.position += 2;
      continue;
    }
    scan.text.push_back(c);
    ++scan.position;
  }
}

bool isZero(const DecimalDigits& d) { return d.count == 1 && d.digits[0] == '0'; }

// Digit i of d, "0" beyond its last digit.
char digitAt(const DecimalDigits& d, int i) {
  return i >= 0 && i < d.count ? d.digits[static_cast<std::size_t>(i)] : '0';
}

// The sign in front of the digits: always with a leading +; none with a trailing sign; else a
// minus for a negative number and, where `positiveBlank`, a blank for any other.
void putFrontSign(const FieldDescription& f, bool negative, bool positiveBlank, FieldText& out) {
  if (f.leadingPlus) {
    out.put(negative ? '-' : '+');
  } else if (!f.trailingMinus && !f.trailingPlus) {
    if (negative) {
      out.put('-');
    } else if (positiveBlank) {
      out.put(' ');
    }
  }
}

void putTrailingSign(const FieldDescription& f, bool negative, FieldText& out) {
  if (f.trailingMinus) out.put(negative ? '-' : ' ');
  if (f.trailingPlus) out.put(negative ? '-' : '+');
}

// The exponent form from the unrounded digits d: B digits before the point, F after, the letter,
// the exponent's sign and digits. `overflowMark` puts the "%" of a number too wide for its field.
void putExponentForm(const FieldDescription& f, const DecimalDigits& d, char letter,
                     bool overflowMark, FieldText& out) {
  const bool negative = d.sign == '-';
  // One position stays for a sign in front, even for a positive number; one for the $.
  const int reserved = (f.trailingMinus || f.trailingPlus ? 0 : 1) + (f.dollar ? 1 : 0);
  int before = f.integerPositions - reserved;
  if (before < 0) before = 0;
  if (before == 0 && f.decimals == 0) before = 1;
  const DecimalDigits r = roundDigits(d, before + f.decimals);
  const int power = isZero(r) ? 0 : pointPosition(r) - before;
  const int magnitude = power < 0 ? -power : power;

  if (overflowMark) out.put('%');
  putFrontSign(f, negative, true, out);
  if (f.dollar) out.put('$');
  for (int i = 0; i < before; ++i) out.put(digitAt(r, i));
  if (f.hasPoint) {
    out.put('.');
    for (int i = 0; i < f.decimals; ++i) out.put(digitAt(r, before + i));
  }
  out.put(letter);
  out.put(power < 0 ? '-' : '+');
  if (f.exponentDigits == 3) {
    out.put(static_cast<char>('0' + magnitude / 100 % 10));
    out.put(static_cast<char>('0' + magnitude / 10 % 10));
  } else {
    // Two places: the tens digit of |X| mod 100 gives way to "%" from 100 on.
    out.put(magnitude >= 100 ? '%' : static_cast<char>('0' + magnitude / 10 % 10));
  }
  out.put(static_cast<char>('0' + magnitude % 10));
  putTrailingSign(f, negative, out);
}

// The text of the number with digits `d0` in the numeric field `f`.
void putNumber(const FieldDescription& f, const DecimalDigits& d0, char letter, FieldText& out) {
  const bool negative = d0.sign == '-';  // taken before rounding: -1E-12 keeps its minus
  if (f.exponentDigits != 0) {
    putExponentForm(f, d0, letter, false, out);
    return;
  }
  // Rounded half up at the field's last decimal; below half a unit of it, the number shows as 0.
  DecimalDigits d = d0;
  const int keep = pointPosition(d) + f.decimals;
  if (keep >= 0) d = roundDigits(d, keep);
  const int q = isZero(d) ? 0 : pointPosition(d);
  const int integerDigits = q > 0 ? q : 0;

  const bool frontSign = f.leadingPlus || (negative && !f.trailingMinus && !f.trailingPlus);
  const int commaCount = f.commas && integerDigits > 0 ? (integerDigits - 1) / 3 : 0;
  const int need = integerDigits + (frontSign ? 1 : 0) + (f.dollar ? 1 : 0) + commaCount;
  const int excess = need - f.integerPositions;
  if (excess >= 5) {
    putExponentForm(f, d0, letter, true, out);
    return;
  }
  bool grantedZero = false;
  if (excess <= 0) {
    const int pad = -excess;
    grantedZero = q <= 0 && pad > 0;
    out.put(f.starFill ? '*' : ' ', pad - (grantedZero ? 1 : 0));
  } else {
    out.put('%');  // too wide by 1 to 4: the fixed form in full, the row grows
  }
  putFrontSign(f, negative, false, out);
  if (f.dollar) out.put('$');
  if (q > 0) {
    for (int i = 0; i < q; ++i) {
      if (i > 0 && f.commas && (q - i) % 3 == 0) out.put(',');
      out.put(digitAt(d, i));
    }
  } else if (grantedZero) {
    out.put('0');
  }
  if (f.hasPoint) {
    out.put('.');
    // When q <= 0: -q zeros, then the digits.
    for (int i = 0; i < f.decimals; ++i) out.put(digitAt(d, q + i));
  }
  putTrailingSign(f, negative, out);
}

void writeItem(const FieldDescription& f, const PictureItem& item, std::string& text) {
  if (f.kind == FieldKind::Text) {
    const std::string* shown = std::get_if<std::string>(&item);
    if (shown == nullptr) raiseRunError(kTypeMismatch);
    if (f.textWidth == 0) {
      text += *shown;
    } else {
      const std::size_t width = static_cast<std::size_t>(f.textWidth);
      const std::string_view part = std::string_view(*shown).substr(0, width);
      text += part;
      text.append(width - part.size(), ' ');
    }
    return;
  }
  FieldText out;
  if (const auto* n = std::get_if<std::int16_t>(&item)) {
    putNumber(f, toDecimalDigits(*n), 'E', out);
  } else if (const auto* x = std::get_if<double>(&item)) {
    putNumber(f, toDecimalDigits(*x), 'D', out);
  } else {
    raiseRunError(kTypeMismatch);
  }
  text.append(out.view());
}

}  // namespace

std::string formatPicture(std::string_view picture, std::span<const PictureItem> items) {
  if (picture.empty()) raiseRunError(kIllegalFunctionCall);
  PictureScan scan{picture, 0, std::nullopt, {}};
  for (const PictureItem& item : items) {
    if (!scan.waiting) {
      // The first item, or more items than fields: the template starts over.
      scan.position = 0;
      scanToField(scan);
      if (!scan.waiting) raiseRunError(kIllegalFunctionCall);
    }
    const FieldDescription field = *scan.waiting;
    writeItem(field, item, scan.text);
    scanToField(scan);
  }
  return std::move(scan.text);
}
