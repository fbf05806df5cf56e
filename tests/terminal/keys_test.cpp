// Terminal input bytes to PC keys, one row per byte string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_decoder.h"
#include "key_text.h"
#include "terminal_parts.h"

namespace {

// Codes are those of code page 437, not Unicode: the UTF-8 bytes C3 A4 (ä) are expected as
// chr(132), and the full block E2 96 88 as chr(219). Below 128 the code is the ASCII value, so
// control keys are written as numbers, Enter as chr(13).
Key chr(std::uint8_t code) { return characterKey(code); }
Key named(KeyName name) { return namedKey(name); }
// The code field holds the ASCII character as typed, so Alt+x and Alt+Q keep their case. The
// modifier stays None because the key name already says Alt; setting KeyModifier::Alt here would
// make a different key and fail the comparison.
Key alt(char c) { return Key{KeyName::AltCharacter, static_cast<std::uint8_t>(c), KeyModifier::None}; }
// The code field carries the function key's number, 1 to 12 in these tables, and the modifier
// stands beside it. Cursor keys work differently: Ctrl+Left has a name of its own, CtrlLeft, and
// Shift+Right is plain Right.
Key fkey(int number, KeyModifier modifier = KeyModifier::None) {
  return Key{KeyName::Function, static_cast<std::uint8_t>(number), modifier};
}
// Expected where a sequence was consumed but names no supported key. That differs from an empty
// list, which the rows use for replies and mouse reports. It has to stay above kCases, whose
// initialiser copies it, because objects in one file are initialised in the order they are
// written.
const Key kUnknown = namedKey(KeyName::Unknown);

// One row serves three tests: decoded whole, cut in two at each position, and fed to a KeyDecoder
// at once and byte by byte. A new row therefore has to hold for all of them; the splitting test
// leaves out rows with quiet set or with bytes unused.
struct KeyCase {
  const char* what;
  // Literals are broken after a hex escape when the next character is itself a hex digit: "\x1b"
  // "7" is two bytes, while "\x1b7" would be read as a single, too large escape. A NUL needs the
  // std::string(1, '\0') form, since construction from a plain literal stops at the first NUL and
  // would give an empty string.
  std::string bytes;
  // True means that silence followed the last byte, which settles what could otherwise still grow:
  // ESC alone gives no key and stays unused when false, and gives chr(27) when true.
  bool quiet;
  std::vector<Key> keys;
  std::size_t used;  // bytes taken; npos: all of them
};

// npos cannot be the length of a real string, so it is free to mean "the whole row", and most rows
// need no byte count. The tests replace it with bytes.size() before comparing.
constexpr std::size_t kAll = std::string::npos;
constexpr auto S = KeyModifier::Shift;
constexpr auto C = KeyModifier::Ctrl;
constexpr auto A = KeyModifier::Alt;

// In xterm's form the modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. So 5 is
// Ctrl, 6 is Ctrl+Shift (expected as plain Ctrl+Left) and 7 is Ctrl+Alt, where Alt wins for F12.
// Some forms overlap: ESC [1;5R could be a cursor report or Ctrl+F3 and is expected as the key,
// while ESC [1;80R, whose 80 is no modifier, and ESC [2;5R, which is not on row 1, are reports and
// give nothing.
const std::vector<KeyCase> kCases = {
    // plain bytes
    {"letters and digits", "a1Z", false, {chr('a'), chr('1'), chr('Z')}, kAll},
    {"Enter is CR", "\r", false, {chr(13)}, kAll},
    {"Ctrl+J is LF", "\n", false, {chr(10)}, kAll},
    {"Tab", "\t", false, {chr(9)}, kAll},
    {"DEL is Backspace", "\x7f", false, {chr(8)}, kAll},
    {"BS is Backspace", "\b", false, {chr(8)}, kAll},
    {"Ctrl+C, Ctrl+S, Ctrl+Q, Ctrl+Z arrive as keys", "\x03\x13\x11\x1a", false,
     {chr(3), chr(19), chr(17), chr(26)}, kAll},
    {"Ctrl+backslash, Ctrl+], Ctrl+^, Ctrl+_", "\x1c\x1d\x1e\x1f", false, {chr(28), chr(29), chr(30), chr(31)}, kAll},
    {"Ctrl+@ is no PC key", std::string(1, '\0'), false, {kUnknown}, kAll},
    // Esc and Alt
    {"a lone Esc waits for more", "\x1b", false, {}, 0},
    {"a lone Esc after silence is Esc", "\x1b", true, {chr(27)}, kAll},
    {"two Esc after silence", "\x1b\x1b", true, {chr(27), chr(27)}, kAll},
    {"Esc Esc waits: it may be Alt with a sequence", "\x1b\x1b", false, {}, 0},
    {"Alt+letter", "\x1bx", false, {alt('x')}, kAll},
    {"Alt+digit", "\x1b" "7", false, {alt('7')}, kAll},
    {"Alt+capital letter", "\x1bQ", false, {alt('Q')}, kAll},
    {"Esc then punctuation", "\x1b.", false, {chr(27), chr('.')}, kAll},
    {"Esc then Ctrl+C", "\x1b\x03", false, {chr(27), chr(3)}, kAll},
    {"Esc then Backspace", "\x1b\x7f", false, {chr(27), chr(8)}, kAll},
    {"Esc O after silence is Alt+O", "\x1bO", true, {alt('O')}, kAll},
    {"Esc [ after silence is Esc then [", "\x1b[", true, {chr(27), chr('[')}, kAll},
    {"Esc [ waits for the rest", "\x1b[", false, {}, 0},
    {"a cut-off sequence waits", "\x1b[1;5", false, {}, 0},
    {"a cut-off sequence after silence is dropped whole", "\x1b[1;5", true, {kUnknown}, kAll},
    {"keys before a cut-off sequence come out", "ab\x1b[", false, {chr('a'), chr('b')}, 2},
    // cursor and editing keys
    {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", false,
     {named(KeyName::Up), named(KeyName::Down), named(KeyName::Right), named(KeyName::Left)}, kAll},
    {"arrows, SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", false,
     {named(KeyName::Up), named(KeyName::Down), named(KeyName::Right), named(KeyName::Left)}, kAll},
    {"Home and End, all forms", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~", false,
     {named(KeyName::Home), named(KeyName::End), named(KeyName::Home), named(KeyName::End),
      named(KeyName::Home), named(KeyName::End), named(KeyName::Home), named(KeyName::End)}, kAll},
    {"Insert, Delete, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", false,
     {named(KeyName::Insert), named(KeyName::Delete), named(KeyName::PageUp), named(KeyName::PageDown)}, kAll},
    {"Ctrl+Left, Ctrl+Right", "\x1b[1;5D\x1b[1;5C", false, {named(KeyName::CtrlLeft), named(KeyName::CtrlRight)},
     kAll},
    {"Ctrl+Home, Ctrl+End", "\x1b[1;5H\x1b[1;5F", false, {named(KeyName::CtrlHome), named(KeyName::CtrlEnd)}, kAll},
    {"Ctrl+PgUp, Ctrl+PgDn", "\x1b[5;5~\x1b[6;5~", false,
     {named(KeyName::CtrlPageUp), named(KeyName::CtrlPageDown)}, kAll},
    {"Ctrl+Shift+Left is Ctrl+Left", "\x1b[1;6D", false, {named(KeyName::CtrlLeft)}, kAll},
    {"Shift+Right is Right", "\x1b[1;2C", false, {named(KeyName::Right)}, kAll},
    {"Ctrl+Up and Ctrl+Down are unknown", "\x1b[1;5A\x1b[1;5B", false, {kUnknown, kUnknown}, kAll},
    {"Alt+arrows are unknown", "\x1b[1;3D\x1b[1;3A", false, {kUnknown, kUnknown}, kAll},
    {"Alt+Home is unknown", "\x1b[1;3H", false, {kUnknown}, kAll},
    {"Ctrl+Delete is unknown", "\x1b[3;5~", false, {kUnknown}, kAll},
    {"rxvt Ctrl+arrows", "\x1bOd\x1bOc\x1bOa", false, {named(KeyName::CtrlLeft), named(KeyName::CtrlRight), kUnknown},
     kAll},
    {"rxvt Shift+arrows", "\x1b[d", false, {named(KeyName::Left)}, kAll},
    {"rxvt Ctrl+PgUp", "\x1b[5^", false, {named(KeyName::CtrlPageUp)}, kAll},
    {"rxvt Alt+Left (Esc prefix) is unknown", "\x1b\x1b[D", false, {kUnknown}, kAll},
    {"Shift+Tab", "\x1b[Z", false, {named(KeyName::ShiftTab)}, kAll},
    // function keys
    {"F1..F4, SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", false, {fkey(1), fkey(2), fkey(3), fkey(4)}, kAll},
    {"F1..F5, CSI ~", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", false,
     {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}, kAll},
    {"F6..F12", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~", false,
     {fkey(6), fkey(7), fkey(8), fkey(9), fkey(10), fkey(11), fkey(12)}, kAll},
    {"Linux console F1..F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", false,
     {fkey(1), fkey(2), fkey(3), fkey(4), fkey(5)}, kAll},
    {"Shift+F1, Ctrl+F1, Alt+F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", false, {fkey(1, S), fkey(1, C), fkey(1, A)}, kAll},
    {"Shift+F5, Ctrl+F5", "\x1b[15;2~\x1b[15;5~", false, {fkey(5, S), fkey(5, C)}, kAll},
    {"Ctrl+Alt+F12: Alt goes first", "\x1b[24;7~", false, {fkey(12, A)}, kAll},
    {"SS3 with a modifier digit", "\x1bO5Q", false, {fkey(2, C)}, kAll},
    {"rxvt Shift+F3 and Shift+F10", "\x1b[25~\x1b[34~", false, {fkey(3, S), fkey(10, S)}, kAll},
    {"rxvt Ctrl+F1", "\x1b[11^", false, {fkey(1, C)}, kAll},
    {"rxvt Alt+F1 (Esc prefix)", "\x1b\x1bOP", false, {fkey(1, A)}, kAll},
    // keypad in application mode
    {"keypad Enter and digits", "\x1bOM\x1bOp\x1bOy\x1bOk", false, {chr(13), chr('0'), chr('9'), chr('+')}, kAll},
    // reports with modifiers of other keys
    {"CSI u Ctrl+i is Tab", "\x1b[105;5u", false, {chr(9)}, kAll},
    {"CSI u Alt+a", "\x1b[97;3u", false, {alt('a')}, kAll},
    {"modifyOtherKeys Ctrl+m is Enter", "\x1b[27;5;109~", false, {chr(13)}, kAll},
    // malformed and unknown sequences are consumed whole, never shown as characters
    {"unknown final byte", "\x1b[1;5Yx", false, {kUnknown, chr('x')}, kAll},
    {"focus report", "\x1b[I", false, {kUnknown}, kAll},
    {"unknown number", "\x1b[99~", false, {kUnknown}, kAll},
    {"a control byte cuts a sequence off", "\x1b[1;\x03", false, {kUnknown, chr(3)}, kAll},
    {"a new Esc cuts a sequence off", "\x1b[1\x1b[A", false, {kUnknown, named(KeyName::Up)}, kAll},
    {"a long sequence is dropped whole", "\x1b[" + std::string(40, '1') + ";5~x", false, {kUnknown, chr('x')}, kAll},
    // what a terminal sends that is no key gives nothing, and the keys around it are kept
    {"OSC colour reply ended by ESC \\", "4\x1b]11;rgb:0000/0000/0000\x1b\\2", false, {chr('4'), chr('2')}, kAll},
    {"OSC ended by BEL", "\x1b]0;Titel\ax", false, {chr('x')}, kAll},
    {"DCS reply", "\x1bP1$r0m\x1b\\", false, {}, kAll},
    {"APC", "\x1b_Gi=1;OK\x1b\\", false, {}, kAll},
    {"PM", "\x1b^geheim\x1b\\", false, {}, kAll},
    {"SOS", "\x1bXtext\x1b\\", false, {}, kAll},
    {"a string holding UTF-8 and key-like bytes", "\x1b]2;\xC3\xA4[A\r\x1b\\", false, {}, kAll},
    {"8-bit OSC and ST as UTF-8", "\xC2\x9D" "11;rgb:ffff/ffff/ffff" "\xC2\x9C" "y", false, {chr('y')}, kAll},
    {"8-bit DCS ended by ESC \\", "\xC2\x90" "1$r0m\x1b\\", false, {}, kAll},
    {"a string waits for its end", "\x1b]11;rgb:00", false, {}, 0},
    {"a string waits for its end after silence too", "\x1b]11;rgb:00", true, {}, 0},
    {"keys before a string come out", "ab\x1bP1$r", true, {chr('a'), chr('b')}, 2},
    {"Esc after a string without its end, then silence, is Esc", "\x1b]11;rgb\x1b", true, {chr(27)}, kAll},
    {"the same Esc without silence waits", "\x1b]11;rgb\x1b", false, {}, 0},
    {"Alt+letter ends a string without its end", "\x1b]11;rgb\x1bx", false, {alt('x')}, kAll},
    {"a key sequence ends a string without its end", "\x1bP1$r\x1b[A", false, {named(KeyName::Up)}, kAll},
    {"a string longer than 4 KiB is dropped whole", "\x1b]52;c;" + std::string(5000, 'a') + "\ax", false, {chr('x')},
     kAll},
    {"ESC P waits: it may start a string", "\x1bP", false, {}, 0},
    {"ESC P alone after silence is Alt+P", "\x1bP", true, {alt('P')}, kAll},
    {"ESC ] alone after silence is Esc then ]", "\x1b]", true, {chr(27), chr(']')}, kAll},
    {"8-bit OSC alone after silence gives nothing", "\xC2\x9D", true, {}, kAll},
    {"8-bit OSC cutting a sequence off, alone after silence", "\x1b[1;\x9D", true, {kUnknown}, kAll},
    {"X10 mouse report", "\x1b[M !!7", false, {chr('7')}, kAll},
    {"X10 mouse report with 8-bit coordinates", "\x1b[M#\xFF\xA0z", false, {chr('z')}, kAll},
    {"X10 mouse report waits for its bytes", "\x1b[M !", false, {}, 0},
    {"X10 mouse report cut off, then silence", "\x1b[M !", true, {}, kAll},
    {"SGR mouse press and release", "\x1b[<0;12;5M\x1b[<0;12;5m", false, {}, kAll},
    {"urxvt mouse report", "\x1b[32;12;5M", false, {}, kAll},
    {"cursor position reports", "\x1b[12;40R\x1b[1;80R\x1b[50;1R\x1b[2;5R", false, {}, kAll},
    {"a cursor report on row 1 with a modifier-like column is Ctrl+F3", "\x1b[1;5R", false, {fkey(3, C)}, kAll},
    {"device attributes, primary and secondary", "\x1b[?62;22c\x1b[>0;276;0c", false, {}, kAll},
    {"a report with a private marker", "\x1b[?1;2cq", false, {chr('q')}, kAll},
    {"a mode report", "\x1b[?1049;2$y\x1b[4;1$y", false, {}, kAll},
    {"8-bit CSI cursor report", "\xC2\x9B" "12;40Rk", false, {chr('k')}, kAll},
    {"8-bit CSI key", "\xC2\x9B" "A", false, {named(KeyName::Up)}, kAll},
    // UTF-8
    {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C", false,
     {chr(132), chr(148), chr(129), chr(142), chr(153), chr(154)}, kAll},
    {"sharp s", "\xC3\x9F", false, {chr(225)}, kAll},
    {"box drawing and block", "\xE2\x94\x80\xE2\x96\x88", false, {chr(196), chr(219)}, kAll},
    {"a character without a code is dropped", "\xE2\x82\xAC" "a", false, {chr('a')}, kAll},
    {"an incomplete character waits", "a\xC3", false, {chr('a')}, 1},
    {"an incomplete character after silence is dropped", "\xE2\x82", true, {}, kAll},
    {"a stray continuation byte is dropped", "\xA4z", false, {chr('z')}, kAll},
    {"an overlong form is dropped", "\xC0\xAFz", false, {chr('z')}, kAll},
    {"Alt with an umlaut: Esc then the character", "\x1b\xC3\xA4", false, {chr(27), chr(132)}, kAll},
};

TEST(DecodeKeys, Table) {
  for (const KeyCase& c : kCases) {
    std::vector<Key> keys;
    // The form without a decoder object keeps nothing between calls: it appends the finished keys
    // and returns how many bytes it took. The caller has to offer the rest again together with the
    // bytes that follow.
    const std::size_t used = decodeKeys(c.bytes, c.quiet, keys);
    EXPECT_EQ(keys, c.keys) << c.what;
    // The count matters as much as the keys. For a lone ESC without silence the key list is empty
    // either way, and only the 0 shows that the byte was left for the next call and not swallowed.
    EXPECT_EQ(used, c.used == kAll ? c.bytes.size() : c.used) << c.what;
  }
}

// What a terminal sends may be split anywhere by the read that gets it: decoding the pieces as they
// come (unused bytes carried over) gives the same keys as decoding the whole.
TEST(DecodeKeys, SplitAnywhereGivesTheSameKeys) {
  for (const KeyCase& c : kCases) {
    // Rows with silence are left out because both calls below pass false, and rows with unused
    // bytes because they would fail the check that nothing is carried at the end.
    if (c.quiet || c.used != kAll) continue;
    std::vector<Key> whole;
    decodeKeys(c.bytes, false, whole);
    // Both pieces hold at least one byte, so a one-byte row runs no cut at all. Each cut decodes
    // the row afresh, which makes the time grow with the square of its length; much longer strings
    // belong in stringCases(), which is read in a few fixed piece sizes.
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      std::vector<Key> keys;
      std::string carried = c.bytes.substr(0, cut);
      // Only the bytes taken are removed. With ESC [ A cut after the ESC, this call returns 0 and
      // the ESC stays; "[A" is appended, and the second call takes all three bytes as Up. Keys
      // from both calls collect in the same vector.
      carried.erase(0, decodeKeys(carried, false, keys));
      carried += c.bytes.substr(cut);
      carried.erase(0, decodeKeys(carried, false, keys));
      // A leftover would mean that the split made the decoder wait for something the whole row
      // does not need, even if the keys happen to agree.
      EXPECT_TRUE(carried.empty()) << c.what << " cut at " << cut;
      EXPECT_EQ(keys, whole) << c.what << " cut at " << cut;
    }
  }
}

// The decoder that keeps its state between reads gives the keys of the table, fed at once or a
// byte at a time, and holds back exactly what the table leaves unused.
TEST(KeyDecoder, GivesTheKeysOfTheTableFedAtOnceOrByteByByte) {
  for (const KeyCase& c : kCases) {
    for (const bool byteByByte : {false, true}) {
      // A new decoder for each run, since its state outlives a call: a row that ends inside a
      // string would otherwise swallow the start of the next one.
      KeyDecoder decoder;
      std::vector<Key> keys;
      if (byteByByte) {
        // The view covers the loop's own copy of one byte, which is gone after this iteration.
        // What the decoder needs later it must have copied by the time the call returns.
        for (const char byte : c.bytes) decodeKeys(decoder, std::string_view(&byte, 1), keys);
      } else {
        decodeKeys(decoder, c.bytes, keys);
      }
      // Silence is a separate call here and comes after all the bytes. Called between them in the
      // byte-by-byte run, it would turn the ESC that starts an arrow key into an Esc key.
      if (c.quiet) decodeQuiet(decoder, keys);
      EXPECT_EQ(keys, c.keys) << c.what << (byteByByte ? ", byte by byte" : "");
      // Unused bytes are held, or a string is still under way.
      const bool unsettled = (c.used == kAll ? c.bytes.size() : c.used) < c.bytes.size();
      // Both parts are needed. Inside a string nothing is stored, so after ESC ]11;rgb:00
      // heldLength is 0 and only the state shows that the row is unfinished.
      const bool holds = decoder.heldLength > 0 || decoder.state != DecoderState::Ground;
      // The check works in both directions: for "ab" ESC [ the table takes 2 of 4 bytes, so
      // something must be held, and a row taken whole must leave the decoder idle.
      EXPECT_EQ(holds, unsettled) << c.what;
    }
  }
}

// What terminals send that is no key, fed as a terminal's reads give it (4 KiB at a time, a byte
// at a time, pieces of 7): nothing of it is a key, and the keys after it are read.
struct StringCase {
  // There is no field for silence or for bytes used, because each row has to be settled by its own
  // bytes: the test requires that all of them are taken and nothing is held afterwards.
  const char* what;
  std::string bytes;
  std::vector<Key> keys;
};

// Every row yields at least one key, so a decoder stuck inside a string fails instead of passing
// with an empty list. The long rows exceed one 4096-byte read: the first OSC is 4 + 4995 + 1 =
// 5000 bytes, so its BEL arrives in the second read.
std::vector<StringCase> stringCases() {
  // A printable letter, so that a decoder which lost track of the string would show it at once as
  // a flood of Q keys.
  const std::string clipboard(100000, 'Q');  // OSC 52 with a long clipboard text
  return {
      {"OSC of 5,000 bytes ended by BEL", "\x1b]0;" + std::string(4995, 't') + "\a" + "x", {chr('x')}},
      {"OSC 52 of 100,000 bytes ended by ST", "\x1b]52;c;" + clipboard + "\x1b\\" + "xy", {chr('x'), chr('y')}},
      {"OSC of 100,000 bytes with a final ESC [ in it", "\x1b]52;c;" + clipboard + "[A\x1b\\" + "x", {chr('x')}},
      {"unterminated OSC aborted by CAN", "\x1b]52;c;" + clipboard + "\x18" + "x", {chr('x')}},
      {"unterminated OSC aborted by SUB", "\x1b]11;rgb:00" "\x1a" "x", {chr('x')}},
      {"an Esc key ends an unterminated OSC and is read", "\x1b]11;rgb:00\x1b[A", {named(KeyName::Up)}},
      {"lone ST", "\x1b\\" "x", {chr('x')}},
      {"lone ST twice, then a key", "\x1b\\\x1b\\\r", {chr(13)}},
      {"lone 8-bit ST as U+009C and as a byte", "\xC2\x9C" "\x9C" "x", {chr('x')}},
      // The standard machine ends the DCS at the ESC of the CSI inside it (as terminals do); the
      // CSI is then read as the key it names, the ST after it is nothing.
      {"DCS holding CSI", "\x1bP\x1b[A\x1b\\" "x", {named(KeyName::Up), chr('x')}},
      {"DCS with BEL in its data", "\x1bP1$r\a0m\x1b\\" "x", {chr('x')}},
      {"DCS aborted by CAN", "\x1bPq#0;2;0;0;0\x18" "x", {chr('x')}},
      {"APC, PM, SOS of 5,000 bytes", "\x1b_" + std::string(5000, 'a') + "\x1b\\\x1b^" + std::string(5000, 'b') +
                                          "\x1b\\\x1bX" + std::string(5000, 'c') + "\x1b\\" + "x",
       {chr('x')}},
      // C1 controls in 8-bit form: a byte 0x80..0x9F that is no part of a UTF-8 character.
      {"8-bit CSI as a byte", "\x9B" "A", {named(KeyName::Up)}},
      {"8-bit CSI cursor report as a byte", "\x9B" "12;40R" "k", {chr('k')}},
      {"8-bit OSC and ST as bytes", "\x9D" "0;Titel" "\x9C" "y", {chr('y')}},
      {"8-bit OSC as a byte ended by BEL", "\x9D" "0;Titel\a" "y", {chr('y')}},
      {"8-bit DCS as a byte", "\x90" "1$r0m\x1b\\" "z", {chr('z')}},
      {"8-bit APC as a byte", "\x9F" "Gi=1" "\x9C" "z", {chr('z')}},
      {"8-bit SS3 as a byte and as U+008F", "\x8F" "P" "\xC2\x8F" "Q", {fkey(1), fkey(2)}},
      {"8-bit CSI of 200 bytes", "\x9B" + std::string(200, '1') + "~x", {kUnknown, chr('x')}},
      {"0x9B inside a UTF-8 character is no CSI", "\xC4\x9B" "A", {chr('A')}},
      {"0x9C inside a UTF-8 character in a string is no ST", "\x1b]2;\xC4\x9C" "A\x1b\\" "x", {chr('x')}},
      // Bracketed paste: its marks give no key, what lies between them is typed.
      {"bracketed paste", "\x1b[200~" "-3.5" "\x1b[201~" "\r", {kUnknown, chr('-'), chr('3'), chr('.'), chr('5'), kUnknown, chr(13)}},
  };
}

TEST(KeyDecoder, TerminalStringsGiveNoKeyAndTheKeysAfterThemAreRead) {
  for (const StringCase& c : stringCases()) {
    // Reads of 4096 bytes cut only the long rows, reads of 1 cut between all bytes, and reads of 7
    // put several bytes before and after a cut, so that a sequence can end and another begin
    // within one read.
    for (const std::size_t read : {std::size_t{4096}, std::size_t{1}, std::size_t{7}}) {
      KeyDecoder decoder;
      std::vector<Key> keys;
      // The last piece may be shorter, as substr stops at the end of the view. The loop condition
      // keeps the start inside it, since substr throws when the start lies past the end.
      for (std::size_t at = 0; at < c.bytes.size(); at += read) {
        decodeKeys(decoder, std::string_view(c.bytes).substr(at, read), keys);
      }
      EXPECT_EQ(keys, c.keys) << c.what << ", reads of " << read;
      // Right keys alone would not prove that the row is finished: a decoder left in a string or
      // with held bytes would spoil the next key typed.
      EXPECT_EQ(decoder.state, DecoderState::Ground) << c.what;
      EXPECT_EQ(decoder.heldLength, 0u) << c.what;
    }
    std::vector<Key> keys;
    // The same bytes through the form without a decoder object have to give the same keys and be
    // taken whole, so that the two ways of decoding cannot drift apart on strings.
    EXPECT_EQ(decodeKeys(c.bytes, false, keys), c.bytes.size()) << c.what;
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// A string without its end waits for it however long it grows, without a time limit, and keeps
// nothing of it; the Esc key then ends it and, after its 25 ms of silence, is read as Esc.
TEST(KeyDecoder, AnUnterminatedStringWaitsForItsEndAndEscEndsIt) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decodeKeys(decoder, "\x1b]52;c;", keys);
  // 100 pieces of 1000 bytes make 100,000 bytes without an end, and each piece is a temporary that
  // is gone after its call.
  for (int i = 0; i < 100; ++i) decodeKeys(decoder, std::string(1000, 'Z'), keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.state, DecoderState::OscString);
  EXPECT_EQ(decoder.heldLength, 0u);
  // A caller can ask this to learn whether a pause would settle anything. In the middle of a
  // string it would not, so the answer is false although the decoder is not in its Ground state.
  EXPECT_FALSE(decoderAwaitsSilence(decoder)) << "silence does not end a string";
  // This silence must change nothing. The next line proves it: if the string had ended here, "12"
  // and Enter would come out as three keys.
  decodeQuiet(decoder, keys);
  decodeKeys(decoder, "12\r", keys);  // typed into the string: part of it
  EXPECT_TRUE(keys.empty());
  // From here two readings are open: a backslash next would complete the string's terminator,
  // while silence makes it the Esc key. Only now does the decoder ask for a time limit.
  decodeKeys(decoder, "\x1b", keys);
  EXPECT_TRUE(decoderAwaitsSilence(decoder)) << "an ESC in a string may be its end or the Esc key";
  decodeQuiet(decoder, keys);
  EXPECT_EQ(keys, std::vector<Key>{chr(27)});
  keys.clear();
  // Shows that Esc really closed the string and was not merely reported: still inside it, the 7
  // would be swallowed.
  decodeKeys(decoder, "7", keys);
  EXPECT_EQ(keys, std::vector<Key>{chr('7')});
}

// Dropping what is held (keys typed ahead are discarded) keeps a string under way a string.
TEST(KeyDecoder, DiscardingHeldKeysKeepsAStringUnderWay) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decodeKeys(decoder, "\x1bP1$r", keys);
  // Discarding must leave the state alone while a string is running. Back in Ground, the decoder
  // would read the rest of this reply as typed keys, beginning with 0 and m.
  discardHeldKey(decoder);
  decodeKeys(decoder, "0m\x1b\\x", keys);
  EXPECT_EQ(keys, std::vector<Key>{chr('x')});
  keys.clear();
  decodeKeys(decoder, "\x1b[1;", keys);
  // A key sequence cut off halfway is the opposite case: it has to be forgotten entirely. If ESC
  // [1; were still pending, the y would be taken as its final byte and give an unknown key instead
  // of the letter.
  discardHeldKey(decoder);
  decodeKeys(decoder, "y", keys);
  EXPECT_EQ(keys, std::vector<Key>{chr('y')});
}

TEST(DecodeKeys, EveryKeyThatGivesNoCharacterReadsAsZero) {
  std::vector<Key> keys;
  // One of each kind: Up, Shift+F5, Alt+x and Ctrl+Left. Alt+x reads as zero too, although its
  // code field holds the x.
  decodeKeys("\x1b[A\x1b[15;2~\x1bx\x1b[1;5D", false, keys);
  // ASSERT stops the test here on a wrong count; with an empty vector the loop below would check
  // nothing and pass.
  ASSERT_EQ(keys.size(), 4u);
  for (const Key& key : keys) EXPECT_EQ(keyCharacter(key), std::optional<std::uint8_t>(0));
  // No value at all is different from zero: a zero reports a real key without a character, while
  // an unknown key has nothing to report.
  EXPECT_EQ(keyCharacter(kUnknown), std::nullopt);
}

// The counterpart of KeyCase for input read as a plain stream, where bytes are characters and no
// escape sequences are recognised: ESC [ A is three characters here and the Up key in the other
// table.
struct StreamCase {
  const char* what;
  std::string bytes;
  // True when no more bytes will follow. After "1" and a lone C3, false takes 1 byte and leaves
  // the C3 for its continuation; true takes both and drops the C3, which can no longer be
  // completed.
  bool atEnd;
  std::vector<Key> keys;
  std::size_t used;
};

TEST(DecodeStreamBytes, Table) {
  const std::vector<StreamCase> cases = {
      {"bytes are characters, Esc and Ctrl+C too", "2\r\n\x1b\x03", false,
       {chr('2'), chr(13), chr(10), chr(27), chr(3)}, kAll},
      {"an escape sequence is just bytes", "\x1b[A", false, {chr(27), chr('['), chr('A')}, kAll},
      {"UTF-8 umlaut", "\xC3\xBC", false, {chr(129)}, kAll},
      {"an incomplete character waits", "1\xC3", false, {chr('1')}, 1},
      {"an incomplete character at the end is dropped", "1\xC3", true, {chr('1')}, kAll},
      {"unmappable dropped", "\xE2\x82\xAC", false, {}, kAll},
  };
  for (const StreamCase& c : cases) {
    std::vector<Key> keys;
    // As with decodeKeys, the return value is the number of bytes taken, and a caller must offer
    // the remainder again with the next read.
    const std::size_t used = decodeStreamBytes(c.bytes, c.atEnd, keys);
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(used, c.used == kAll ? c.bytes.size() : c.used) << c.what;
  }
}

}  // namespace
