// Picture formatting: numbers written through a template whose runs of special characters mark
// fields; every other character is written as it stands. The caller writes the text it makes.
// The scan knows every field kind, so that the same characters are taken as fields or as literals;
// only plain numeric fields (#, a point, decimals) are filled, the program's only kind.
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

// What the scan found for one field (text fields: !, &, backslashes with blanks between).
struct FieldDescription {
  FieldKind kind = FieldKind::Numeric;
  // Numeric fields:
  int integerPositions = 0;  // I: # before the point, plus commas, **, $$ and a leading +
  bool hasPoint = false;
  int decimals = 0;          // F: # after the point
  // Commas, **, $$, a leading or trailing sign or the exponent form ^^^^: a kind the program never
  // fills, and an item for it is a wrong call (error 5, as for a template without a field).
  bool flagged = false;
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
  const bool leadingPlus = at(s, i) == '+';
  if (leadingPlus) {
    f.flagged = true;
    ++f.integerPositions;
    ++i;
  }
  bool anyPosition = false;  // a comma is a position only behind another
  if (startsWith(s, i, "**$")) {
    f.flagged = anyPosition = true;
    f.integerPositions += 3;
    i += 3;
  } else if (startsWith(s, i, "**") || startsWith(s, i, "$$")) {
    f.flagged = anyPosition = true;
    f.integerPositions += 2;
    i += 2;
  }
  for (;; ++i) {
    const char c = at(s, i);
    if (c == '#') {
      anyPosition = true;
    } else if (c == ',' && anyPosition) {
      f.flagged = true;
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
    f.flagged = true;
    i += 5;
  } else if (startsWith(s, i, "^^^^")) {
    f.flagged = true;
    i += 4;
  }
  if (at(s, i) == '-' || (at(s, i) == '+' && !leadingPlus)) {
    f.flagged = true;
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
      scan.waiting = FieldDescription{.kind = FieldKind::Text};
      ++scan.position;
      return;
    }
    if (const std::size_t length = backslashFieldLength(s, i); length != 0) {
      scan.waiting = FieldDescription{.kind = FieldKind::Text};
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

// The exponent form of a number too wide for its field, from the unrounded digits d: "%", a blank
// for a positive number or "-", B = I - 1 digits before the point (one position stays for a sign),
// F after it, the letter, the exponent's sign and two digits (the tens "%" from 100 on).
void putExponentForm(const FieldDescription& f, const DecimalDigits& d, char letter, FieldText& out) {
  int before = f.integerPositions - 1;
  if (before < 0) before = 0;
  if (before == 0 && f.decimals == 0) before = 1;
  const DecimalDigits r = roundDigits(d, before + f.decimals);
  const int power = isZero(r) ? 0 : pointPosition(r) - before;
  const int magnitude = power < 0 ? -power : power;

  out.put('%');
  out.put(d.sign == '-' ? '-' : ' ');
  for (int i = 0; i < before; ++i) out.put(digitAt(r, i));
  if (f.hasPoint) {
    out.put('.');
    for (int i = 0; i < f.decimals; ++i) out.put(digitAt(r, before + i));
  }
  out.put(letter);
  out.put(power < 0 ? '-' : '+');
  out.put(magnitude >= 100 ? '%' : static_cast<char>('0' + magnitude / 10 % 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

// The text of the number with digits `d0` in the plain numeric field `f`.
void putNumber(const FieldDescription& f, const DecimalDigits& d0, char letter, FieldText& out) {
  const bool negative = d0.sign == '-';  // taken before rounding: -1E-12 keeps its minus
  // Rounded half up at the field's last decimal; below half a unit of it, the number shows as 0.
  DecimalDigits d = d0;
  const int keep = pointPosition(d) + f.decimals;
  if (keep >= 0) d = roundDigits(d, keep);
  const int q = isZero(d) ? 0 : pointPosition(d);
  const int integerDigits = q > 0 ? q : 0;

  const int need = integerDigits + (negative ? 1 : 0);
  const int excess = need - f.integerPositions;
  if (excess >= 5) {
    putExponentForm(f, d0, letter, out);
    return;
  }
  bool grantedZero = false;
  if (excess <= 0) {
    const int pad = -excess;
    grantedZero = q <= 0 && pad > 0;
    out.put(' ', pad - (grantedZero ? 1 : 0));
  } else {
    out.put('%');  // too wide by 1 to 4: the fixed form in full, the row grows
  }
  if (negative) out.put('-');
  if (q > 0) {
    for (int i = 0; i < q; ++i) out.put(digitAt(d, i));
  } else if (grantedZero) {
    out.put('0');
  }
  if (f.hasPoint) {
    out.put('.');
    // When q <= 0: -q zeros, then the digits.
    for (int i = 0; i < f.decimals; ++i) out.put(digitAt(d, q + i));
  }
}

void writeItem(const FieldDescription& f, const PictureItem& item, std::string& text) {
  if (f.kind == FieldKind::Text) raiseRunError(kTypeMismatch);  // a number for a text field
  if (f.flagged) raiseRunError(kIllegalFunctionCall);
  FieldText out;
  if (const auto* n = std::get_if<std::int16_t>(&item)) {
    putNumber(f, toDecimalDigits(*n), 'E', out);
  } else {
    putNumber(f, toDecimalDigits(std::get<double>(item)), 'D', out);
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
