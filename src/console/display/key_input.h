// The PC key model, the decoding of terminal input into keys, and the queue of keys typed ahead
// with its sources (the display, or a script in tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// --- Key decoding --------------------------------------------------------------------------------
//
// Terminal input is read as terminals read what programs send them, by the escape-sequence state
// machine of ECMA-48 and DEC terminals: ground (keys and characters), escape, the CSI and SS3
// sequences of keys, an ignore state for a sequence too long to keep, and the control strings.
// An OSC, DCS, SOS, PM or APC string of any length is consumed to its end (ST, as ESC \ or in
// 8-bit form; BEL for an OSC; CAN or SUB abort it) and gives no key; an ESC inside one begins that
// end, and where no \ follows it the string has ended and the ESC begins a sequence of its own. A
// lone ST gives nothing. A C1 control in 8-bit form (a byte 0x80..0x9F that is no part of a UTF-8
// character, or U+0080..U+009F) reads as its 7-bit twin ESC + 0x40..0x5F. The decoder takes UTF-8;
// other sets are converted before it (utf8FromSet), their C1 bytes into U+0080..U+009F.

enum class DecoderState : std::uint8_t {
  Ground,          // keys and characters; `held` keeps the start of one still incomplete (an
                   // escape, CSI or SS3 sequence, a UTF-8 character)
  SequenceIgnore,  // a sequence too long to keep, skipped to its final byte
  OscString,       // ESC ] ... to BEL or ST
  DcsString,       // ESC P ...: its parameters, intermediates and data alike, to ST
  OtherString,     // SOS (ESC X), PM (ESC ^), APC (ESC _) ... to ST
};

inline constexpr std::size_t kHeldCapacity = 64;

// The decoder's state between reads: plain data of a fixed size.
struct KeyDecoder {
  DecoderState state = DecoderState::Ground;
  std::array<char, kHeldCapacity> held{};
  std::size_t heldLength = 0;
  bool stringEscape = false;         // an ESC inside a string, its next byte still to come
  bool stringEmpty = false;          // an 8-bit introducer with nothing after it yet
  std::uint8_t stringContinuation = 0;  // continuation bytes a UTF-8 character in a string still needs
  bool stringLeadC2 = false;         // that character began with 0xC2 (0xC2 0x9C is ST)
  // Bytes fed so far, and where the string or the skipped sequence under way began among them.
  std::size_t fed = 0;
  std::size_t unsettledFrom = 0;
};

// Decodes the bytes as they come, appending the keys they complete; an incomplete sequence or
// character stays in the decoder for the next bytes. Needs no memory but `keys`' own.
void decodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<Key>& keys);

// No byte came for about 25 ms: what the decoder holds is complete as it stands (a lone Esc is
// the Esc key, Esc and a letter Alt with it). A string without its end goes on waiting for it.
void decodeQuiet(KeyDecoder& decoder, std::vector<Key>& keys);

// Whether silence would complete what the decoder holds: the 25 ms wait applies.
bool decoderAwaitsSilence(const KeyDecoder& decoder);

// Drops an incomplete key the decoder holds; a string under way stays one, so that its rest is
// not read as keys.
void discardHeldKey(KeyDecoder& decoder);

// The same from a fresh decoder over `bytes` alone, for a caller that keeps the bytes itself:
// returns how many bytes are settled; the rest (an incomplete sequence or character, or a string
// without its end, from its introducer on) is to be decoded again with the bytes that follow.
// `quiet`: silence came after the bytes.
std::size_t decodeKeys(std::string_view bytes, bool quiet, std::vector<Key>& keys);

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

