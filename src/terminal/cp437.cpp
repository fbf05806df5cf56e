// Code page 437: every code as its glyph, UTF-8 in and out.
#include <array>

#include "terminal_parts.h"

namespace {

// Glyphs of codes 0..31 and 127..255; 32..126 are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by code - 128, so the first entry is code 128 and the last, U+00A0, code 255. No glyph
// occurs twice and none lies below U+00A0; cp437FromUnicode relies on both.
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char32_t kHouse = 0x2302;  // code 127

}  // namespace

// Defined for all 256 codes. Code 0 gives a space, so cp437FromUnicode does not lead back to it.
char32_t cp437Glyph(std::uint8_t code) {
  if (code < 32) return kLowGlyphs[code];
  if (code < 127) return code;
  if (code == 127) return kHouse;
  return kHighGlyphs[code - 128];
}

// Only 32..126 and 128..255 can come back. The glyphs of codes 0..31 and 127 give nullopt, even
// U+00A7, which passes the lower bound but is not in kHighGlyphs. U+00E9 is entry 2 and gives 130.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
  if (codePoint >= 32 && codePoint < 127) return static_cast<std::uint8_t>(codePoint);
  if (codePoint < 0xA0) return std::nullopt;  // controls, and nothing of code page 437 lies there
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    if (kHighGlyphs[i] == codePoint) return static_cast<std::uint8_t>(128 + i);
  }
  return std::nullopt;
}

// Writes one to four bytes without a terminator and returns their number; `out` must have room for
// them. U+2502 becomes E2 94 82. Surrogates and values past U+10FFFF are not checked for.
std::size_t encodeUtf8(char32_t codePoint, char* out) {
  std::size_t length = 0;
  auto put = [out, &length](char32_t bits) { out[length++] = static_cast<char>(bits); };
  if (codePoint < 0x80) {
    put(codePoint);
  } else if (codePoint < 0x800) {
    put(0xC0 | (codePoint >> 6));
    put(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    put(0xE0 | (codePoint >> 12));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  } else {
    put(0xF0 | (codePoint >> 18));
    put(0x80 | ((codePoint >> 12) & 0x3F));
    put(0x80 | ((codePoint >> 6) & 0x3F));
    put(0x80 | (codePoint & 0x3F));
  }
  return length;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[kLongestForm];
  out.append(bytes, encodeUtf8(codePoint, bytes));
}

namespace {

// Reads one UTF-8 character at the start of `bytes`. Returns the bytes it takes (0 when the
// sequence is incomplete at the end of `bytes`); `codePoint` is nullopt for a malformed sequence.
std::size_t readUtf8(std::string_view bytes, std::optional<char32_t>& codePoint) {
  // Cleared first, so that each early return below reports a malformed or incomplete sequence.
  // `bytes` must not be empty, as its first byte is read unchecked.
  codePoint.reset();
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t lowest = 0;  // overlong forms are malformed
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, lowest = 0x10000;
  } else {
    return 1;  // a stray continuation byte or an impossible lead byte
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return 0;
    const auto next = static_cast<unsigned char>(bytes[i]);
    // For E2 41 this returns 1: the lead byte is dropped and the 41 is read next as "A".
    if ((next & 0xC0) != 0x80) return i;  // cut short: the next byte starts afresh
    value = (value << 6) | (next & 0x3Fu);
  }
  // A sequence of the right shape with a forbidden value is still taken whole: E0 80 80 gives
  // value 0, below 0x800, so three bytes go and no character comes.
  if (value >= lowest && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) codePoint = value;
  return length;
}

}  // namespace

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Control codes become glyphs as well: a line feed, code 10, comes out as U+25D9 and breaks no
  // line.
  for (const char c : text) appendUtf8(out, cp437Glyph(static_cast<std::uint8_t>(c)));
  return out;
}

std::size_t decodeUtf8Key(std::string_view bytes, bool atEnd, std::vector<Key>& keys) {
  std::optional<char32_t> codePoint;
  const std::size_t length = readUtf8(bytes, codePoint);
  // Length 0 means that all of `bytes` is one unfinished character, so at the end the whole rest
  // is dropped; before it, 0 tells the caller to keep the bytes.
  if (length == 0) return atEnd ? bytes.size() : 0;  // a character that never came whole
  if (codePoint) {
    // A character that code page 437 lacks is used up without a key.
    if (const auto code = cp437FromUnicode(*codePoint)) keys.push_back(characterKey(*code));
  }
  return length;
}

std::size_t decodeStreamBytes(std::string_view bytes, bool atEnd, std::vector<Key>& keys) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[used]);
    if (byte < 0x80) {
      // ASCII passes straight through, ESC included: no escape sequences are read here, unlike in
      // decodeKeys.
      keys.push_back(characterKey(byte));
      ++used;
      continue;
    }
    const std::size_t length = decodeUtf8Key(bytes.substr(used), atEnd, keys);
    // Reached only when `atEnd` is false; the caller must offer the bytes from `used` on again,
    // with more after them.
    if (length == 0) break;
    used += length;
  }
  return used;
}
