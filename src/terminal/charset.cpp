// The terminal's character set, taken from the locale: code page 437 shown in UTF-8, in ISO 8859-1
// or -15, or in plain ASCII; typed bytes of those sets read back as the characters they are.
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "terminal_parts.h"

namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint16_t kBrightBackground = 0x100;  // a shown cell's attribute bit

// Codes 0..127 each as itself, for the one-character views nearestAscii gives of 32..126.
constexpr std::array<char, 128> kPrintable = [] {
  std::array<char, 128> codes{};
  for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<char>(i);
  return codes;
}();

// The nearest ASCII of every code page 437 code outside 32..126: umlauts spelled out as German
// writes them without, box drawing as + - |, the rest by look or sense.
constexpr std::array<const char*, 32> kLowAscii = {
    " ", "o", "o", "*", "*", "*", "*", "*", "#", "o", "#", "m", "f", "d", "d", "*",
    ">", "<", "|", "!", "P", "S", "-", "|", "^", "v", ">", "<", "L", "-", "^", "v",
};

constexpr std::array<const char*, 128> kHighAscii = {
    "C",  "ue", "e", "a", "ae", "a", "a",  "c", "e", "e", "e", "i", "i", "i", "Ae", "A",   // 128
    "E",  "ae", "AE", "o", "oe", "o", "u", "u", "y", "Oe", "Ue", "c", "L", "Y", "P", "f",  // 144
    "a",  "i",  "o", "u", "n",  "N", "a",  "o", "?", "-",  "-",  "/", "/", "!", "<", ">",   // 160
    ".",  ":",  "#", "|", "+",  "+", "+",  "+", "+", "+",  "|",  "+", "+", "+", "+", "+",   // 176
    "+",  "+",  "+", "+", "-",  "+", "+",  "+", "+", "+",  "+",  "+", "+", "-", "+", "+",   // 192
    "+",  "+",  "+", "+", "+",  "+", "+",  "+", "+", "+",  "+",  "#", "_", "|", "|", "-",   // 208
    "a",  "ss", "G", "p", "S",  "s", "u",  "t", "F", "T",  "O",  "d", "8", "f", "e", "n",   // 224
    "=",  "+",  ">", "<", "(",  ")", "/",  "~", "o", ".",  ".",  "v", "n", "2", "#", " ",   // 240
};

// The code points ISO 8859-15 puts where ISO 8859-1 has others.
constexpr std::array<std::pair<std::uint8_t, char32_t>, 8> kLatin9Changes = {{
    {0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
    {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178},
}};

bool latin9Changed(char32_t codePoint) {
  return codePoint >= 0xA0 && codePoint <= 0xFF &&
         std::any_of(kLatin9Changes.begin(), kLatin9Changes.end(),
                     [codePoint](const auto& change) { return change.first == codePoint; });
}

// The byte of the set for a code page 437 code, when the set has its glyph.
std::optional<char> byteInSet(std::uint8_t code, CharacterSet set) {
  const char32_t glyph = cp437Glyph(code);
  if (glyph >= 32 && glyph < 127) return static_cast<char>(glyph);
  if (set == CharacterSet::Ascii || glyph < 0xA0 || glyph > 0xFF) return std::nullopt;
  if (set == CharacterSet::Latin9 && latin9Changed(glyph)) return std::nullopt;
  return static_cast<char>(glyph);
}

// Whether a codeset name is `name` (lower case, without "-" and "_"): "ISO-8859-1" is "iso88591".
// Compared in place: the start takes the set before it has any memory.
bool codesetIs(std::string_view codeset, std::string_view name) {
  std::size_t matched = 0;
  for (const char c : codeset) {
    if (c == '-' || c == '_') continue;
    if (matched == name.size() || std::tolower(static_cast<unsigned char>(c)) != name[matched]) return false;
    ++matched;
  }
  return matched == name.size();
}

// The locale's name as the environment gives it, the first of LC_ALL, LC_CTYPE, LANG that is set.
std::string_view localeNameFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return {};
}

// The nearest ASCII of a code page 437 code: "ae" for 132, "Ue" for 154, "ss" for 225, "+" for a
// box corner, "#" for the full block.
std::string_view nearestAscii(std::uint8_t code) {
  if (code < 32) return kLowAscii[code];
  if (code == 127) return "^";
  if (code < 128) return std::string_view(&kPrintable[code], 1);
  return kHighAscii[code - 128];
}

}  // namespace

CharacterSet characterSetFor(std::string_view codeset) {
  if (codesetIs(codeset, "utf8")) return CharacterSet::Utf8;
  if (codesetIs(codeset, "iso88591") || codesetIs(codeset, "latin1")) return CharacterSet::Latin1;
  if (codesetIs(codeset, "iso885915") || codesetIs(codeset, "latin9")) return CharacterSet::Latin9;
  return CharacterSet::Ascii;
}

// The locale object alone, not the program's global locale: nothing else of the program changes
// with the user's locale. A locale that is named but not installed (a UTF-8 name on a machine
// without its files), or that finds no memory to load, still says by its name whether the
// terminal speaks UTF-8. Throws nothing.
CharacterSet localeCharacterSet() {
  if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    const CharacterSet set = characterSetFor(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    return set;
  }
  // "de_DE.ISO-8859-15@euro": the codeset between the point and the modifier
  const std::string_view name = localeNameFromEnvironment();
  const std::size_t point = name.find('.');
  if (point == std::string_view::npos) return CharacterSet::Ascii;
  return characterSetFor(name.substr(point + 1, name.find('@', point) - point - 1));
}

std::size_t formInSet(std::uint8_t code, CharacterSet set, char* out) {
  if (set == CharacterSet::Utf8) return encodeUtf8(cp437Glyph(code), out);
  if (const auto byte = byteInSet(code, set)) {
    out[0] = *byte;
    return 1;
  }
  const std::string_view ascii = nearestAscii(code);
  std::copy(ascii.begin(), ascii.end(), out);
  return ascii.size();
}

void appendInSet(std::string& out, std::uint8_t code, CharacterSet set) {
  char form[kLongestForm];
  out.append(form, formInSet(code, set, form));
}

std::string textInSet(std::string_view cp437, CharacterSet set) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) appendInSet(out, static_cast<std::uint8_t>(c), set);
  return out;
}

std::string textInLocaleCharacterSet(std::string_view cp437) {
  const CharacterSet set = localeCharacterSet();
  std::string out;
  for (std::size_t start = 0; start < cp437.size();) {
    const std::size_t end = std::min(cp437.find('\n', start), cp437.size());
    out += textInSet(cp437.substr(start, end - start), set);
    if (end < cp437.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

std::size_t widthInSet(std::string_view text, CharacterSet set) {
  if (set != CharacterSet::Utf8) return text.size();
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::size_t utf8FromSet(std::string_view bytes, CharacterSet set, char* out) {
  if (set == CharacterSet::Utf8) {
    std::copy(bytes.begin(), bytes.end(), out);
    return bytes.size();
  }
  std::size_t length = 0;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    char32_t codePoint = byte;
    if (set == CharacterSet::Latin9) {
      for (const auto& [position, changed] : kLatin9Changes) {
        if (position == byte) codePoint = changed;
      }
    }
    // ASCII has nothing above 127; the C1 controls 128..159 stay, so that a terminal's 8-bit
    // control strings are still dropped whole.
    if (set == CharacterSet::Ascii && byte >= 0xA0) continue;
    if (codePoint < 0x80) {
      out[length++] = static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
      out[length++] = static_cast<char>(0xC0 | (codePoint >> 6));
      out[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
      out[length++] = static_cast<char>(0xE0 | (codePoint >> 12));
      out[length++] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
      out[length++] = static_cast<char>(0x80 | (codePoint & 0x3F));
    }
  }
  return length;
}

std::string utf8FromSet(std::string_view bytes, CharacterSet set) {
  std::string out(bytes.size() * 3, '\0');
  out.resize(utf8FromSet(bytes, set, out.data()));
  return out;
}

void showRow(const std::array<Cell, kColumns>& row, CharacterSet set, bool colours, ShownRow& shown,
             std::array<int, kColumns + 2>* shownColumn) {
  if (set == CharacterSet::Utf8) {
    for (std::size_t i = 0; i < row.size(); ++i) shown[i] = ShownCell{row[i].character, row[i].attribute};
    if (shownColumn) {
      for (int column = 1; column <= kColumns + 1; ++column) (*shownColumn)[static_cast<std::size_t>(column)] = column;
    }
    return;
  }
  auto isBlank = [&row](std::size_t i) {
    return i >= row.size() || row[i].character == ' ' || row[i].character == 0 || row[i].character == 255;
  };
  // A form longer than its cell takes the room of a blank further right, so that the rest of the
  // row keeps its place (the frame's right edge stays in column 80); only a blank followed by
  // another can give its room, so that words stay apart. roomAfter[i]: such blanks right of i.
  auto givesRoom = [&isBlank](std::size_t i) { return isBlank(i) && isBlank(i + 1); };
  std::array<int, kColumns + 1> roomAfter{};
  for (std::size_t i = kColumns - 1; i-- > 0;) roomAfter[i] = roomAfter[i + 1] + (givesRoom(i + 1) ? 1 : 0);
  int debt = 0;  // extra characters written and not yet taken back by a blank
  std::size_t to = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const Cell& cell = row[i];
    if (shownColumn) (*shownColumn)[i + 1] = static_cast<int>(to) + 1;
    if (debt > 0 && givesRoom(i)) {
      --debt;
      continue;
    }
    if (cell.character == kFullBlock) {
      // a blank in the block's colour looks the same; a stream without colours shows "#"
      if (!colours) {
        shown[to++] = ShownCell{'#', cell.attribute};
      } else {
        const std::uint16_t foreground = cell.attribute & 0x0F;
        const std::uint16_t background =
            static_cast<std::uint16_t>((foreground & 0x07) << 4) | ((foreground & 0x08) ? kBrightBackground : 0);
        shown[to++] = ShownCell{' ', static_cast<std::uint16_t>((cell.attribute & 0x0F) | background)};
      }
      continue;
    }
    if (const auto byte = byteInSet(cell.character, set)) {
      shown[to++] = ShownCell{static_cast<std::uint8_t>(*byte), cell.attribute};
      continue;
    }
    std::string_view form = nearestAscii(cell.character);
    if (form.size() > 1 && roomAfter[i] <= debt) form = form.substr(0, 1);  // no room: its first letter
    for (const char c : form) {
      if (to < shown.size()) shown[to++] = ShownCell{static_cast<std::uint8_t>(c), cell.attribute};
    }
    debt += static_cast<int>(form.size()) - 1;
  }
  if (shownColumn) {
    (*shownColumn)[kColumns + 1] = static_cast<int>(to) + 1;
    (*shownColumn)[0] = 0;
  }
  while (to < shown.size()) shown[to++] = ShownCell{' ', 0x07};  // not reached: every debt is paid
}
