// The PC key model and the queue of keys typed ahead with its sources (the display, or a script in
// tests). The display decodes its input into these keys itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "console.h"

// The PC keys the console knows. Keys that give a character (letters, Enter 13, Esc 27,
// Backspace 8, Tab 9, Ctrl+letter 1..26, Ctrl+\ 28, Ctrl+] 29, Ctrl+^ 30, Ctrl+_ 31, code page 437
// characters of 128 and more) are Character with their code.
enum class KeyName : std::uint8_t {
  Character,     // code: the character
  AltCharacter,  // Alt with a letter or digit; code: the letter or digit
  Up, Down, Left, Right,
  Home, End, PageUp, PageDown, Insert, Delete,
  CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPageUp, CtrlPageDown,
  ShiftTab,
  Function,      // F1..F12; code: 1..12, modifier: none, Shift, Ctrl or Alt
  CtrlBreak,
  Unknown,       // a combination the console does not know (Ctrl+Up, Alt+Left ...): ignored
};

enum class KeyModifier : std::uint8_t { None, Shift, Ctrl, Alt };

struct Key {
  KeyName name = KeyName::Character;
  std::uint8_t code = 0;
  KeyModifier modifier = KeyModifier::None;
  bool operator==(const Key&) const = default;
};

constexpr Key characterKey(std::uint8_t code) { return Key{KeyName::Character, code, KeyModifier::None}; }
constexpr Key namedKey(KeyName name) { return Key{name, 0, KeyModifier::None}; }

// The character readKey gives for a key (0 for keys without one); nullopt for keys it ignores.
std::optional<std::uint8_t> keyCharacter(const Key& key);

// --- Key queue and sources -----------------------------------------------------------------------

// Keys for tests: they are queued; when the queue is empty the input has ended.
void scriptKeys(std::span<const Key> keys);

// Waits for the next key: presents the screen first, then takes the oldest key typed ahead or waits
// for one. nullopt when the input has ended.
std::optional<Key> nextKey();

// Drops every key typed ahead.
void discardTypedAhead();

// Takes the oldest key typed ahead when it is `key` (a line feed after a carriage return from a
// stream); waits for nothing.
bool takeTypedAheadIf(const Key& key);

// Lines come as bytes from a stream (standard input not a terminal): no editing keys apply.
bool linesFromStream();

// Sounds the bell (silent where nothing is shown).
void ringBell();

