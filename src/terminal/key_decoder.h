// The key decoder: terminal input bytes to the PC keys of key_input.h, decoded as they come.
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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "key_input.h"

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
