// Any terminal bytes through the key decoder: no crash, no undefined behaviour, a sane count of
// bytes used, valid keys, and the same keys whether the bytes come at once, in two reads or a byte
// at a time, through the decoder that keeps its state or the one over bytes the caller keeps. And
// what a terminal sends that is no key (control strings of any length, under every introducer and
// end, mouse and cursor reports, device attributes), whatever it holds, gives no key and leaves the
// key after it as it is.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "key_decoder.h"
#include "key_input.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool letterOrDigit(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void checkKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    switch (key.name) {
      case KeyName::Function:
        check(key.code >= 1 && key.code <= 12);
        break;
      case KeyName::AltCharacter:
        check(letterOrDigit(key.code) && key.modifier == KeyModifier::None);
        break;
      case KeyName::Character:
        check(key.modifier == KeyModifier::None);
        break;
      default:
        check(key.modifier == KeyModifier::None);
        break;
    }
  }
}

// Decodes `bytes` followed by the key x, at once and in two reads cut at `split`: the x alone.
void checkGivesNoKey(const std::string& bytes, std::size_t split) {
  const std::string withKey = bytes + "x";
  const std::vector<Key> justX = {characterKey('x')};
  std::vector<Key> keys;
  check(decodeKeys(withKey, false, keys) == withKey.size());
  check(keys == justX);
  keys.clear();
  split %= withKey.size();
  std::string carried = withKey.substr(0, split);
  carried.erase(0, decodeKeys(carried, false, keys));
  carried += withKey.substr(split);
  check(decodeKeys(carried, false, keys) == carried.size());
  check(keys == justX);
}

// A decimal parameter from the next input byte.
std::string number(std::string_view bytes, std::size_t& at, int offset) {
  const int value = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at++]) * 7 : 0;
  return std::to_string(value + offset);
}

void checkNonKeys(std::string_view bytes, std::size_t split) {
  // Control strings with any contents but their ends, under every introducer (7-bit, 8-bit as
  // U+0080..U+009F and as a byte) and end (ST in its three forms, BEL for an OSC, CAN and SUB).
  std::string body;
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte != 0x07 && byte != 0x1B && byte != 0x9C && byte != 0x18 && byte != 0x1A) body.push_back(c);
  }
  struct Introducer {
    const char* bytes;
    bool osc;
  };
  const Introducer introducers[] = {{"\x1b]", true},      {"\x1bP", false},     {"\x1bX", false},
                                    {"\x1b^", false},     {"\x1b_", false},     {"\xC2\x9D", true},
                                    {"\xC2\x90", false}, {"\xC2\x98", false}, {"\xC2\x9E", false},
                                    {"\xC2\x9F", false}, {"\x9D", true},       {"\x90", false},
                                    {"\x9F", false}};
  // A ';' before the 8-bit ST byte: after a UTF-8 lead byte it would be a continuation byte.
  const char* const ends[] = {"\x1b\\", "\xC2\x9C", ";\x9C", "\x18", "\x1a"};
  // Each introducer with ST and one more end the input chooses, an OSC with BEL too.
  for (std::size_t i = 0; i < std::size(introducers); ++i) {
    const Introducer& introducer = introducers[i];
    checkGivesNoKey(introducer.bytes + body + ends[0], split);
    checkGivesNoKey(introducer.bytes + body + ends[1 + (split + i) % (std::size(ends) - 1)], split);
    if (introducer.osc) checkGivesNoKey(introducer.bytes + body + "\a", split);
  }
  // Now and then one string longer than a read of 4 KiB, its contents repeated past 5,000 bytes.
  if (!body.empty() && split % 16 == 0) {
    std::string longBody;
    while (longBody.size() < 5000) longBody += body + ";";
    const Introducer& introducer = introducers[split % std::size(introducers)];
    checkGivesNoKey(introducer.bytes + longBody + ends[split % std::size(ends)], split);
  }
  // Mouse reports: X10 with any three bytes from 32, SGR and rxvt with any numbers.
  std::size_t at = 0;
  std::string x10 = "\x1b[M";
  for (int i = 0; i < 3; ++i) {
    const int value = at < bytes.size() ? static_cast<std::uint8_t>(bytes[at++]) : 0;
    x10.push_back(static_cast<char>(32 + value % 224));
  }
  checkGivesNoKey(x10, split);
  const std::string b = number(bytes, at, 0);
  const std::string column = number(bytes, at, 1);
  const std::string row = number(bytes, at, 1);
  checkGivesNoKey("\x1b[<" + b + ";" + column + ";" + row + "M", split);
  checkGivesNoKey("\x1b[<" + b + ";" + column + ";" + row + "m", split);
  checkGivesNoKey("\x1b[" + b + ";" + column + ";" + row + "M", split);
  // Cursor position reports below row 1, device attributes and mode reports with any numbers.
  checkGivesNoKey("\x1b[" + number(bytes, at, 2) + ";" + column + "R", split);
  checkGivesNoKey("\x1b[?" + b + ";" + column + "c", split);
  checkGivesNoKey("\x1b[>" + b + ";" + column + ";" + row + "c", split);
  checkGivesNoKey("\x1b[?" + b + ";" + column + "$y", split);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the input is split into two reads.
  const std::size_t split = data[0] % size;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<Key> whole;
  const std::size_t used = decodeKeys(bytes, true, whole);
  checkKeys(whole);
  // After the quiet time everything is a key, but for a control string still without its end,
  // which its end then drops whole.
  const std::string unended(bytes.substr(used));
  if (!unended.empty()) {
    std::vector<Key> none;
    check(decodeKeys(unended + "\x1b\\", true, none) == unended.size() + 2);
    check(none.empty());
  }

  std::vector<Key> waiting;
  const std::size_t usedWaiting = decodeKeys(bytes, false, waiting);
  check(usedWaiting <= bytes.size());
  checkKeys(waiting);

  // Two reads: what the first leaves unused is read again in front of the second.
  const std::string_view first = bytes.substr(0, split);
  std::vector<Key> inParts;
  const std::size_t usedFirst = decodeKeys(first, false, inParts);
  check(usedFirst <= first.size());
  const std::string rest = std::string(first.substr(usedFirst)) + std::string(bytes.substr(split));
  check(rest.size() - decodeKeys(rest, true, inParts) == unended.size());
  check(inParts == whole);

  // The decoder that keeps its state: the same keys in two reads and byte by byte, and after the
  // quiet time it holds at most a string without its end.
  for (const bool byteByByte : {false, true}) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    if (byteByByte) {
      for (const char c : bytes) decodeKeys(decoder, std::string_view(&c, 1), keys);
    } else {
      decodeKeys(decoder, first, keys);
      decodeKeys(decoder, bytes.substr(split), keys);
    }
    decodeQuiet(decoder, keys);
    check(keys == whole);
    check(decoder.heldLength == 0);
    check((decoder.state != DecoderState::Ground) == !unended.empty());
  }

  checkNonKeys(bytes, split);
  return 0;
}
