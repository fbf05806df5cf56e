// Keys as a failing test names them ('a', Enter, Ctrl+C, Shift+F5, Alt+x, Ctrl+Left, unknown key)
// instead of the numbers of their fields.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "key_input.h"

// Turns a decoded key into short readable text by switching on its name, and falls back to the raw
// numbers for a name that no case covers. PrintTo passes that text to GoogleTest, which finds the
// overload by argument-dependent lookup, so it has to stay in the namespace of Key.
inline std::string keyText(const Key& key) {
  static constexpr std::array<const char*, 4> kModifiers = {"", "Shift+", "Ctrl+", "Alt+"};
  const auto code = static_cast<int>(key.code);
  switch (key.name) {
    case KeyName::Character:
      // These four come before the control range below, which would otherwise show 13 as Ctrl+M
      // and 27 as Ctrl+[.
      switch (code) {
        case 8: return "Backspace";
        case 9: return "Tab";
        case 13: return "Enter";
        case 27: return "Esc";
        default: break;
      }
      // Adding 64 gives the letter held with Ctrl: 3 becomes 67, so Ctrl+C.
      if (code < 32) return "Ctrl+" + std::string(1, static_cast<char>(code + 64));
      if (code < 127) return "'" + std::string(1, static_cast<char>(code)) + "'";
      // From 127 on the number is shown, since one char could not hold every code: 8364 gives
      // "character 8364".
      return "character " + std::to_string(code);
    case KeyName::AltCharacter: return "Alt+" + std::string(1, static_cast<char>(code));
    case KeyName::Up: return "Up";
    case KeyName::Down: return "Down";
    case KeyName::Left: return "Left";
    case KeyName::Right: return "Right";
    case KeyName::Home: return "Home";
    case KeyName::End: return "End";
    case KeyName::PageUp: return "PageUp";
    case KeyName::PageDown: return "PageDown";
    case KeyName::Insert: return "Insert";
    case KeyName::Delete: return "Delete";
    case KeyName::CtrlLeft: return "Ctrl+Left";
    case KeyName::CtrlRight: return "Ctrl+Right";
    case KeyName::CtrlHome: return "Ctrl+Home";
    case KeyName::CtrlEnd: return "Ctrl+End";
    case KeyName::CtrlPageUp: return "Ctrl+PageUp";
    case KeyName::CtrlPageDown: return "Ctrl+PageDown";
    case KeyName::ShiftTab: return "Shift+Tab";
    case KeyName::Function: {
      // The modifier is an index into kModifiers, so the table must keep the order of its values;
      // 1 with code 5 gives Shift+F5, and 4 or more gives "?+".
      const auto modifier = static_cast<std::size_t>(key.modifier);
      return std::string(modifier < kModifiers.size() ? kModifiers[modifier] : "?+") + "F" + std::to_string(code);
    }
    case KeyName::CtrlBreak: return "Ctrl+Break";
    case KeyName::Unknown: return "unknown key";
  }
  return "key {" + std::to_string(static_cast<int>(key.name)) + "," + std::to_string(code) + "," +
         std::to_string(static_cast<int>(key.modifier)) + "}";
}

// How GoogleTest prints a key, alone or in a vector.
inline void PrintTo(const Key& key, std::ostream* out) { *out << keyText(key); }
