// The key decoder: terminal input bytes to PC keys, read one at a time by the state machine of
// key_decoder.h; Alt as an Esc prefix, UTF-8 to code page 437. A key sequence is kept until it is
// whole (at most kHeldCapacity bytes), then named by key_sequences.cpp; what a terminal sends that
// is no key (control strings, mouse and cursor reports, device attributes) gives nothing, and a
// control string is consumed as it comes, whatever its length. Pure: the 25 ms silence after the
// last byte comes in as decodeQuiet.
#include <array>
#include <cstring>

#include "key_decoder.h"
#include "key_sequences.h"
#include "terminal_parts.h"

namespace {

constexpr char kBell = '\a';
constexpr unsigned char kCancel = 0x18;      // CAN: aborts a control string
constexpr unsigned char kSubstitute = 0x1A;  // SUB: the same
// UTF-8 of the C1 controls a terminal may send in their 8-bit form: 0xC2 and the control; or the
// control's byte alone, which is no UTF-8 character.
constexpr unsigned char kC1Lead = 0xC2;
constexpr unsigned char kC1First = 0x80;
constexpr unsigned char kC1Last = 0x9F;
constexpr unsigned char kC1Ss3 = 0x8F;
constexpr unsigned char kC1Csi = 0x9B;
constexpr unsigned char kC1StringEnd = 0x9C;

bool letterOrDigit(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The string that ESC with `introducer` begins: ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM),
// ESC _ (APC); Ground for none.
DecoderState stringOf(unsigned char introducer) {
  switch (introducer) {
    case ']': return DecoderState::OscString;
    case 'P': return DecoderState::DcsString;
    case 'X': case '^': case '_': return DecoderState::OtherString;
    default: return DecoderState::Ground;
  }
}

// The 7-bit twin of a C1 control: ESC and control - 0x40.
unsigned char twinOf(unsigned char control) { return static_cast<unsigned char>(control - 0x40); }

// What one decoding step did with the start of the held bytes.
enum class Step {
  Taken,   // keys (or nothing, for a report) taken; `used` has grown
  Wait,    // more bytes must come first, or the rest is dropped: decoding ends here
  String,  // a control string begins after `used` bytes: `entered` says which
  Other,   // not this step's kind of input
};

// A CSI or SS3 sequence at the start of `sequence` (the ESC at 0), after one more ESC when `alt`.
Step decodeSequence(std::string_view sequence, bool alt, bool quiet, std::vector<Key>& keys, std::size_t& used) {
  const auto introducer = static_cast<unsigned char>(sequence[1]);
  std::size_t length = 0;
  std::optional<Key> key;
  const Scan scan = introducer == '[' ? scanCsi(sequence, 2, length, key) : scanSs3(sequence, 2, length, key);
  if (scan == Scan::Incomplete) {
    if (!quiet) return Step::Wait;
    if (introducer == '[' && sequence.size() >= 3 && sequence[2] == 'M') {
      used += (alt ? 1 : 0) + sequence.size();  // a mouse report cut off: dropped
      return Step::Taken;
    }
    if (sequence.size() == 2 && !alt) {
      // nothing followed for a while: Alt+O, or Esc then "["
      if (introducer == 'O') {
        keys.push_back(Key{KeyName::AltCharacter, 'O', KeyModifier::None});
      } else {
        keys.push_back(characterKey(27));
        keys.push_back(characterKey('['));
      }
      used += 2;
      return Step::Taken;
    }
    keys.push_back(unknownKey());  // a sequence cut off: dropped whole
    used += (alt ? 1 : 0) + sequence.size();
    return Step::Taken;
  }
  if (scan == Scan::Broken) key = unknownKey();
  if (alt) key = withAlt(key);
  if (key) keys.push_back(*key);
  used += (alt ? 1 : 0) + length;
  return Step::Taken;
}

// What an ESC at the start of `rest` begins: a control string, a sequence, an Alt key, a lone ST
// or the Esc key itself.
Step decodeEscape(std::string_view rest, bool quiet, std::vector<Key>& keys, std::size_t& used,
                  DecoderState& entered) {
  if (rest.size() == 1) {
    if (!quiet) return Step::Wait;  // perhaps the start of a sequence: wait for more
    keys.push_back(characterKey(27));
    ++used;
    return Step::Taken;
  }
  const auto next = static_cast<unsigned char>(rest[1]);
  if (next == kEsc && rest.size() == 2 && !quiet) return Step::Wait;  // perhaps Alt with a sequence
  if (const DecoderState string = stringOf(next); string != DecoderState::Ground) {
    if (rest.size() == 2 && !quiet) return Step::Wait;
    // ESC P alone after silence is Alt+P, ESC ] alone Esc and "]": keys as below
    if (rest.size() > 2) {
      used += 2;
      entered = string;
      return Step::String;
    }
  }
  if (next == '\\') {  // ST without a string: nothing
    used += 2;
    return Step::Taken;
  }
  if (next == kEsc && rest.size() > 2 && (rest[2] == '[' || rest[2] == 'O')) {
    // rxvt's Alt with a cursor or function key: ESC then the sequence
    return decodeSequence(rest.substr(1), true, quiet, keys, used);
  }
  if (next == '[' || next == 'O') return decodeSequence(rest, false, quiet, keys, used);
  if (letterOrDigit(next)) {
    keys.push_back(Key{KeyName::AltCharacter, next, KeyModifier::None});
    used += 2;
    return Step::Taken;
  }
  // Esc followed by anything else is the Esc key; the rest is read on its own.
  keys.push_back(characterKey(27));
  ++used;
  return Step::Taken;
}

// A C1 control in 8-bit form at the start of `rest`, its introducer of `size` bytes (the control
// alone, or 0xC2 and the control): read as its 7-bit twin. A string begins, a CSI or SS3 sequence
// is read as from ESC [ or ESC O, ST and the other controls give nothing.
Step decodeC1(std::string_view rest, std::size_t size, unsigned char control, bool quiet, std::vector<Key>& keys,
              std::size_t& used, DecoderState& entered) {
  if (const DecoderState string = stringOf(twinOf(control)); string != DecoderState::Ground) {
    used += size;
    entered = string;
    return Step::String;
  }
  if (control != kC1Csi && control != kC1Ss3) {
    used += size;  // ST, and controls that are no key
    return Step::Taken;
  }
  std::size_t length = 0;
  std::optional<Key> key;
  const Scan scan = control == kC1Csi ? scanCsi(rest, size, length, key) : scanSs3(rest, size, length, key);
  if (scan == Scan::Incomplete) {
    if (quiet) used += rest.size();  // cut off: dropped whole
    return Step::Wait;
  }
  if (scan == Scan::Key && key) keys.push_back(*key);
  used += length;
  return Step::Taken;
}

// Keys from the start of `bytes` (what the decoder holds): `used` grows by what they take. Ends at
// the first incomplete key (Wait), or where a string begins (String, `entered` set).
// `stringFrom` is where the introducer of that string begins.
Step decodeStart(std::string_view bytes, bool quiet, std::vector<Key>& keys, std::size_t& used,
                 DecoderState& entered, std::size_t& stringFrom) {
  while (used < bytes.size()) {
    stringFrom = used;
    const std::string_view rest = bytes.substr(used);
    const auto byte = static_cast<unsigned char>(rest[0]);
    Step step = Step::Other;
    if (byte == kEsc) {
      step = decodeEscape(rest, quiet, keys, used, entered);
    } else if (byte == 127 || byte == kBackspace) {
      keys.push_back(characterKey(kBackspace));
      ++used;
      step = Step::Taken;
    } else if (byte == 0) {
      keys.push_back(unknownKey());  // Ctrl+@ and Ctrl+Space: no PC key
      ++used;
      step = Step::Taken;
    } else if (byte < 0x80) {
      keys.push_back(characterKey(byte));
      ++used;
      step = Step::Taken;
    } else if (byte >= kC1First && byte <= kC1Last) {
      step = decodeC1(rest, 1, byte, quiet, keys, used, entered);  // no part of a UTF-8 character
    } else if (byte == kC1Lead && rest.size() >= 2 && static_cast<unsigned char>(rest[1]) >= kC1First &&
               static_cast<unsigned char>(rest[1]) <= kC1Last) {
      step = decodeC1(rest, 2, static_cast<unsigned char>(rest[1]), quiet, keys, used, entered);
    }
    if (step == Step::Wait || step == Step::String) return step;
    if (step == Step::Taken) continue;
    const std::size_t length = decodeUtf8Key(rest, quiet, keys);
    if (length == 0) return Step::Wait;
    used += length;
  }
  return Step::Taken;
}

// --- The state machine ---------------------------------------------------------------------------

void decodeByte(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys);

void enterString(KeyDecoder& decoder, DecoderState string, bool empty) {
  decoder.state = string;
  decoder.stringEscape = false;
  decoder.stringEmpty = empty;
  decoder.stringContinuation = 0;
  decoder.stringLeadC2 = false;
}

void endString(KeyDecoder& decoder) { enterString(decoder, DecoderState::Ground, false); }

// Decodes what the decoder holds from its start. Where a string begins, the bytes held after its
// introducer are its first ones.
void decodeHeld(KeyDecoder& decoder, bool quiet, std::vector<Key>& keys) {
  const std::string_view held(decoder.held.data(), decoder.heldLength);
  std::size_t used = 0;
  std::size_t stringFrom = 0;
  DecoderState entered = DecoderState::Ground;
  const Step step = decodeStart(held, quiet, keys, used, entered, stringFrom);
  const std::size_t restLength = decoder.heldLength - used;
  if (step != Step::String) {
    if (used > 0) std::memmove(decoder.held.data(), decoder.held.data() + used, restLength);
    decoder.heldLength = restLength;
    return;
  }
  std::array<char, kHeldCapacity> rest;
  std::memcpy(rest.data(), decoder.held.data() + used, restLength);
  // The held bytes are the last ones fed.
  decoder.unsettledFrom = decoder.fed - decoder.heldLength + stringFrom;
  decoder.heldLength = 0;
  // An 8-bit introducer starts its string at once; ESC and an introducer only with a byte after it.
  const bool eightBit = static_cast<unsigned char>(held[stringFrom]) != static_cast<unsigned char>(kEsc);
  enterString(decoder, entered, eightBit);
  for (std::size_t i = 0; i < restLength; ++i) decodeByte(decoder, static_cast<unsigned char>(rest[i]), keys);
}

// A byte of a sequence too long to keep: parameters and intermediates go on, its final byte ends
// it, anything else cuts it off and is read afresh. The sequence is no key the console knows.
void skipByte(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  if (byte >= 0x20 && byte <= 0x3F) return;
  keys.push_back(unknownKey());
  decoder.state = DecoderState::Ground;
  if (byte < 0x40 || byte > 0x7E) decodeByte(decoder, byte, keys);
}

// A byte inside a control string: its end, or nothing. UTF-8 characters in it are followed, so that
// a continuation byte 0x9C is not taken for ST.
void stringByte(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  decoder.stringEmpty = false;
  if (decoder.stringEscape) {
    decoder.stringEscape = false;
    endString(decoder);
    if (byte == '\\') return;  // ST
    // The string has ended without its terminator; the ESC begins a sequence of its own.
    decodeByte(decoder, static_cast<unsigned char>(kEsc), keys);
    decodeByte(decoder, byte, keys);
    return;
  }
  if (decoder.stringContinuation > 0) {
    if ((byte & 0xC0) == 0x80) {
      if (decoder.stringLeadC2 && byte == kC1StringEnd) {
        endString(decoder);  // ST as U+009C
        return;
      }
      --decoder.stringContinuation;
      return;
    }
    decoder.stringContinuation = 0;  // cut short: this byte starts afresh
  }
  if (byte == static_cast<unsigned char>(kEsc)) {
    decoder.stringEscape = true;
  } else if (byte == kCancel || byte == kSubstitute || byte == kC1StringEnd ||
             (byte == kBell && decoder.state == DecoderState::OscString)) {
    endString(decoder);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    decoder.stringContinuation = byte <= 0xDF ? 1 : byte <= 0xEF ? 2 : 3;
    decoder.stringLeadC2 = byte == kC1Lead;
  }
}

void decodeByte(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  switch (decoder.state) {
    case DecoderState::Ground:
      if (decoder.heldLength == kHeldCapacity) {
        // Only the parameters of a CSI or SS3 sequence run this long: skip the rest of it.
        decoder.unsettledFrom = decoder.fed - 1 - decoder.heldLength;
        decoder.heldLength = 0;
        decoder.state = DecoderState::SequenceIgnore;
        skipByte(decoder, byte, keys);
        return;
      }
      decoder.held[decoder.heldLength++] = static_cast<char>(byte);
      decodeHeld(decoder, false, keys);
      return;
    case DecoderState::SequenceIgnore:
      skipByte(decoder, byte, keys);
      return;
    case DecoderState::OscString:
    case DecoderState::DcsString:
    case DecoderState::OtherString:
      stringByte(decoder, byte, keys);
      return;
  }
}

}  // namespace

void decodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<Key>& keys) {
  for (const char c : bytes) {
    ++decoder.fed;
    decodeByte(decoder, static_cast<unsigned char>(c), keys);
  }
}

void decodeQuiet(KeyDecoder& decoder, std::vector<Key>& keys) {
  switch (decoder.state) {
    case DecoderState::Ground:
      if (decoder.heldLength > 0) decodeHeld(decoder, true, keys);
      return;
    case DecoderState::SequenceIgnore:
      keys.push_back(unknownKey());
      decoder.state = DecoderState::Ground;
      return;
    default:
      if (decoder.stringEscape) {
        endString(decoder);  // an Esc after a string without its end, then silence: the Esc key
        keys.push_back(characterKey(27));
      } else if (decoder.stringEmpty) {
        endString(decoder);  // an 8-bit introducer alone: nothing
      }
      return;
  }
}

bool decoderAwaitsSilence(const KeyDecoder& decoder) {
  switch (decoder.state) {
    case DecoderState::Ground: return decoder.heldLength > 0;
    case DecoderState::SequenceIgnore: return true;
    default: return decoder.stringEscape || decoder.stringEmpty;
  }
}

void discardHeldKey(KeyDecoder& decoder) {
  if (decoder.state == DecoderState::Ground || decoder.state == DecoderState::SequenceIgnore) {
    decoder.state = DecoderState::Ground;
    decoder.heldLength = 0;
  }
}

std::size_t decodeKeys(std::string_view bytes, bool quiet, std::vector<Key>& keys) {
  KeyDecoder decoder;
  decodeKeys(decoder, bytes, keys);
  if (quiet) decodeQuiet(decoder, keys);
  // In ground state everything before the held bytes is settled; a string or a skipped sequence
  // stays unsettled from where it began.
  return decoder.state == DecoderState::Ground ? decoder.fed - decoder.heldLength : decoder.unsettledFrom;
}
