// The keys terminals send as escape sequences: the scanners of CSI and SS3 sequences and the
// tables behind them of xterm, VT220, rxvt and Linux console keys, with xterm's modifiers folded
// into the one modifier a PC key has. Pure.
#include <array>

#include "key_sequences.h"
#include "terminal_parts.h"

namespace {

// Modifier bits of xterm's parameter (value - 1).
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kMetaBit = 8;

Key functionKey(int number, int modifiers) {
  // A PC F-key has one modifier; the BIOS looks at Alt first, then Ctrl, then Shift.
  KeyModifier modifier = KeyModifier::None;
  if (modifiers & (kAltBit | kMetaBit)) {
    modifier = KeyModifier::Alt;
  } else if (modifiers & kCtrlBit) {
    modifier = KeyModifier::Ctrl;
  } else if (modifiers & kShiftBit) {
    modifier = KeyModifier::Shift;
  }
  return Key{KeyName::Function, static_cast<std::uint8_t>(number), modifier};
}

// A cursor or editing key with modifiers. Shift changes nothing on the PC; Alt with one of these
// keys is a combination the console does not know.
Key navigationKey(KeyName name, int modifiers) {
  if (modifiers & (kAltBit | kMetaBit)) return unknownKey();
  if (!(modifiers & kCtrlBit)) return namedKey(name);
  switch (name) {
    case KeyName::Left: return namedKey(KeyName::CtrlLeft);
    case KeyName::Right: return namedKey(KeyName::CtrlRight);
    case KeyName::Home: return namedKey(KeyName::CtrlHome);
    case KeyName::End: return namedKey(KeyName::CtrlEnd);
    case KeyName::PageUp: return namedKey(KeyName::CtrlPageUp);
    case KeyName::PageDown: return namedKey(KeyName::CtrlPageDown);
    default: return unknownKey();  // Ctrl+Up, Ctrl+Down, Ctrl+Insert, Ctrl+Delete
  }
}

// A character key reported with modifiers (CSI u, xterm's modifyOtherKeys).
Key modifiedCharacter(long codePoint, int modifiers) {
  const bool letter = (codePoint >= 'a' && codePoint <= 'z') || (codePoint >= 'A' && codePoint <= 'Z');
  const bool digit = codePoint >= '0' && codePoint <= '9';
  if (codePoint < 128 && codePoint >= 0) {
    const auto code = static_cast<std::uint8_t>(codePoint);
    if (modifiers & (kAltBit | kMetaBit)) {
      return letter || digit ? Key{KeyName::AltCharacter, code, KeyModifier::None} : unknownKey();
    }
    if (modifiers & kCtrlBit) {
      if (letter) return characterKey(static_cast<std::uint8_t>(code & 0x1F));
      if (code >= '@' && code <= '_') return characterKey(static_cast<std::uint8_t>(code - '@'));
      if (code == 127 || code == kBackspace) return characterKey(kBackspace);
      if (code < 32) return characterKey(code);  // Ctrl+Enter, Ctrl+Tab, Ctrl+Esc as the key
      return unknownKey();
    }
    if (code == 127) return characterKey(kBackspace);
    return characterKey(code);
  }
  if (modifiers & ~kShiftBit) return unknownKey();
  const auto code = cp437FromUnicode(static_cast<char32_t>(codePoint));
  return code ? characterKey(*code) : unknownKey();
}

struct Parameters {
  std::array<long, 4> values{};  // missing ones are 0
  std::size_t count = 0;
  bool privateMarker = false;    // '<', '=', '>' or '?': a report, not a key
};

int modifiersOf(const Parameters& p, std::size_t index) {
  const long value = index < p.count ? p.values[index] : 0;
  return value >= 2 && value <= 16 ? static_cast<int>(value - 1) : 0;
}

// xterm's "CSI number ~" keys, with the rxvt forms of Shift+F3..F10.
Key tildeKey(long number, int modifiers) {
  switch (number) {
    case 1: case 7: return navigationKey(KeyName::Home, modifiers);
    case 2: return navigationKey(KeyName::Insert, modifiers);
    case 3: return navigationKey(KeyName::Delete, modifiers);
    case 4: case 8: return navigationKey(KeyName::End, modifiers);
    case 5: return navigationKey(KeyName::PageUp, modifiers);
    case 6: return navigationKey(KeyName::PageDown, modifiers);
    case 11: case 12: case 13: case 14: case 15: return functionKey(static_cast<int>(number - 10), modifiers);
    case 17: case 18: case 19: case 20: case 21: return functionKey(static_cast<int>(number - 11), modifiers);
    case 23: case 24: return functionKey(static_cast<int>(number - 12), modifiers);
    case 25: case 26: return functionKey(static_cast<int>(number - 22), modifiers | kShiftBit);
    case 28: case 29: return functionKey(static_cast<int>(number - 23), modifiers | kShiftBit);
    case 31: case 32: case 33: case 34: return functionKey(static_cast<int>(number - 24), modifiers | kShiftBit);
    default: return unknownKey();
  }
}

// The keys named by a final letter, in CSI and SS3 alike.
std::optional<Key> letterKey(char final, int modifiers) {
  switch (final) {
    case 'A': return navigationKey(KeyName::Up, modifiers);
    case 'B': return navigationKey(KeyName::Down, modifiers);
    case 'C': return navigationKey(KeyName::Right, modifiers);
    case 'D': return navigationKey(KeyName::Left, modifiers);
    case 'H': return navigationKey(KeyName::Home, modifiers);
    case 'F': return navigationKey(KeyName::End, modifiers);
    case 'P': return functionKey(1, modifiers);
    case 'Q': return functionKey(2, modifiers);
    case 'R': return functionKey(3, modifiers);
    case 'S': return functionKey(4, modifiers);
    default: return std::nullopt;
  }
}

// nullopt for a report: device attributes and modes (a private marker or intermediates), a mouse
// report, a cursor position that no modifier of F3 can be.
std::optional<Key> csiKey(const Parameters& p, std::string_view intermediates, char final) {
  if (p.privateMarker || !intermediates.empty()) return std::nullopt;
  const long first = p.count > 0 ? p.values[0] : 0;
  if (final == 'M') return std::nullopt;  // rxvt's mouse report: CSI b ; x ; y M
  if (final == 'R' && p.count >= 2 && (first > 1 || p.values[1] < 2 || p.values[1] > 16)) return std::nullopt;
  switch (final) {
    case '~':
      // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
      if (first == 27 && p.count >= 3) return modifiedCharacter(p.values[2], modifiersOf(p, 1));
      return tildeKey(first, modifiersOf(p, 1));
    case '$': return tildeKey(first, kShiftBit);  // rxvt: Shift
    case '^': return tildeKey(first, kCtrlBit);   // rxvt: Ctrl
    case '@': return tildeKey(first, kCtrlBit | kShiftBit);
    case 'Z': return namedKey(KeyName::ShiftTab);
    case 'a': return navigationKey(KeyName::Up, kShiftBit);  // rxvt: Shift with the arrows
    case 'b': return navigationKey(KeyName::Down, kShiftBit);
    case 'c': return navigationKey(KeyName::Right, kShiftBit);
    case 'd': return navigationKey(KeyName::Left, kShiftBit);
    case 'u': return p.count >= 1 ? modifiedCharacter(first, modifiersOf(p, 1)) : unknownKey();
    default: break;
  }
  if (const auto key = letterKey(final, modifiersOf(p, 1))) {
    // "CSI 1;5P" carries the modifier second; a lone parameter other than 1 is not a key.
    if (p.count <= 1 && first > 1) return unknownKey();
    return *key;
  }
  return unknownKey();
}

Key ss3Key(int modifiers, char final) {
  if (const auto key = letterKey(final, modifiers)) return *key;
  switch (final) {
    case 'a': return navigationKey(KeyName::Up, kCtrlBit);  // rxvt: Ctrl with the arrows
    case 'b': return navigationKey(KeyName::Down, kCtrlBit);
    case 'c': return navigationKey(KeyName::Right, kCtrlBit);
    case 'd': return navigationKey(KeyName::Left, kCtrlBit);
    case 'M': return characterKey('\r');  // the keypad in application mode
    case 'X': return characterKey('=');
    case 'j': return characterKey('*');
    case 'k': return characterKey('+');
    case 'l': return characterKey(',');
    case 'm': return characterKey('-');
    case 'n': return characterKey('.');
    case 'o': return characterKey('/');
    default: break;
  }
  if (final >= 'p' && final <= 'y') return characterKey(static_cast<std::uint8_t>('0' + (final - 'p')));
  return unknownKey();
}

// The X10 mouse report "CSI M" and three bytes of 32 and more, the M at `start`.
Scan scanX10Mouse(std::string_view bytes, std::size_t start, std::size_t& length) {
  for (std::size_t i = start + 1; i < start + 4; ++i) {
    if (i >= bytes.size()) return Scan::Incomplete;
    if (static_cast<unsigned char>(bytes[i]) < 0x20) {
      length = i;
      return Scan::Broken;
    }
  }
  length = start + 4;
  return Scan::Key;
}

}  // namespace

Scan scanCsi(std::string_view bytes, std::size_t start, std::size_t& length, std::optional<Key>& key) {
  std::size_t i = start;
  if (i < bytes.size() && bytes[i] == 'M') {
    key = std::nullopt;
    return scanX10Mouse(bytes, i, length);
  }
  if (i < bytes.size() && bytes[i] == '[') {  // the Linux console's F1..F5: CSI [ A .. CSI [ E
    if (i + 1 >= bytes.size()) return Scan::Incomplete;
    const auto final = static_cast<unsigned char>(bytes[i + 1]);
    if (final < 0x20 || final > 0x7E) {
      length = i + 1;
      return Scan::Broken;
    }
    length = i + 2;
    key = final >= 'A' && final <= 'E' ? functionKey(final - 'A' + 1, 0) : unknownKey();
    return Scan::Key;
  }
  Parameters p;
  std::size_t intermediatesStart = 0;
  for (; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x30 && c <= 0x3F) {  // parameter bytes
      if (intermediatesStart != 0) {
        length = i;
        return Scan::Broken;
      }
      if (c <= '9') {
        if (p.count == 0) p.count = 1;
        long& value = p.values[p.count - 1];
        if (value < 100000) value = value * 10 + (c - '0');
      } else if (c == ';') {
        if (p.count == 0) p.count = 1;
        if (p.count < p.values.size()) ++p.count;
      } else if (c == ':') {
        // sub-parameters are not needed for any key
      } else {
        p.privateMarker = true;
      }
    } else if (c >= 0x20 && c <= 0x2F) {
      if (intermediatesStart == 0) intermediatesStart = i;
    } else if (c >= 0x40 && c <= 0x7E) {
      length = i + 1;
      const std::string_view intermediates =
          intermediatesStart == 0 ? std::string_view{} : bytes.substr(intermediatesStart, i - intermediatesStart);
      key = csiKey(p, intermediates, static_cast<char>(c));
      return Scan::Key;
    } else {
      length = i;  // a control or 8-bit byte cuts the sequence off; it is read afresh
      return Scan::Broken;
    }
  }
  return Scan::Incomplete;
}

Scan scanSs3(std::string_view bytes, std::size_t start, std::size_t& length, std::optional<Key>& key) {
  std::size_t i = start;
  int modifiers = 0;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    // some terminals put the modifier in here: SS3 5 P for Ctrl+F1
    const int value = bytes[i] - '0';
    modifiers = value >= 2 ? value - 1 : 0;
    ++i;
  }
  if (i >= bytes.size()) return Scan::Incomplete;
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (c < 0x40 || c > 0x7E) {
    length = i;
    return Scan::Broken;
  }
  length = i + 1;
  key = ss3Key(modifiers, static_cast<char>(c));
  return Scan::Key;
}

std::optional<Key> withAlt(const std::optional<Key>& key) {
  if (!key) return std::nullopt;
  if (key->name == KeyName::Function) return functionKey(key->code, kAltBit);
  return unknownKey();
}
