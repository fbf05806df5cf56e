// The locale's character set: its name, the rows as each set shows them, typed bytes read back.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "key_decoder.h"
#include "terminal_parts.h"

namespace {

constexpr std::uint8_t kGrey = 0x07;
constexpr std::uint8_t kFrame = 0x74;  // red on light grey

using Row = std::array<Cell, kColumns>;

// A row of blanks in `attribute` with `text` (code page 437) from `column` on and a block at 80.
Row rowWith(std::string_view text, int column = 1, std::uint8_t attribute = kGrey) {
  Row row;
  row.fill(Cell{' ', attribute});
  for (std::size_t i = 0; i < text.size(); ++i) {
    row[static_cast<std::size_t>(column - 1) + i] = Cell{static_cast<std::uint8_t>(text[i]), attribute};
  }
  row[kColumns - 1] = Cell{219, kFrame};
  return row;
}

std::string charactersOf(const ShownRow& shown) {
  std::string text;
  for (const ShownCell& cell : shown) text.push_back(static_cast<char>(cell.character));
  return text;
}

TEST(CharacterSet, FromTheCodesetName) {
  EXPECT_EQ(characterSetFor("UTF-8"), CharacterSet::Utf8);
  EXPECT_EQ(characterSetFor("utf8"), CharacterSet::Utf8);
  EXPECT_EQ(characterSetFor("ISO-8859-1"), CharacterSet::Latin1);
  EXPECT_EQ(characterSetFor("ISO-8859-15"), CharacterSet::Latin9);
  EXPECT_EQ(characterSetFor("ANSI_X3.4-1968"), CharacterSet::Ascii);
  EXPECT_EQ(characterSetFor("KOI8-R"), CharacterSet::Ascii);  // unknown here: the safe subset
  EXPECT_EQ(characterSetFor(""), CharacterSet::Ascii);
}

TEST(CharacterSet, FromTheLocaleOrTheNameOfOneNotInstalled) {
  struct Case {
    const char* lcAll;
    CharacterSet set;
  };
  const Case cases[] = {
      {"C.UTF-8", CharacterSet::Utf8},          // installed everywhere
      {"C", CharacterSet::Ascii},
      {"POSIX", CharacterSet::Ascii},
      {"xx_YY.UTF-8", CharacterSet::Utf8},      // not installed: the name says it
      {"xx_YY.utf8@mod", CharacterSet::Utf8},
      {"xx_YY.ISO-8859-15@euro", CharacterSet::Latin9},
      {"xx_YY.ISO-8859-1", CharacterSet::Latin1},
      {"xx_YY", CharacterSet::Ascii},
  };
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    EXPECT_EQ(localeCharacterSet(), c.set) << c.lcAll;
  }
  if (saved) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

struct RowCase {
  const char* name;
  std::string text;  // code page 437, from column 1
  CharacterSet set;
  bool colours;
  std::string shown;  // the 80 characters shown
};

TEST(CharacterSet, RowsAsEachSetShowsThem) {
  const std::string blanks79(79, ' ');
  auto padded = [](std::string text, char last) {
    text.resize(79, ' ');
    return text + last;
  };
  const std::vector<RowCase> cases = {
      {"utf8_unchanged", "\x9A" "berlauf", CharacterSet::Utf8, true, padded("\x9A" "berlauf", '\xDB')},
      {"latin1_umlaut", "\x9A" "berlauf", CharacterSet::Latin1, true, padded("\xDC" "berlauf", ' ')},
      {"latin9_umlaut", "Unvertr\x84gliche", CharacterSet::Latin9, true, padded("Unvertr\xE4gliche", ' ')},
      {"ascii_spelled_out", "\x9A" "berlauf", CharacterSet::Ascii, true, padded("Ueberlauf", ' ')},
      {"ascii_sharp_s", "F\x81r gro\xE1", CharacterSet::Ascii, true, padded("Fuer gross", ' ')},
      {"ascii_pipe_block", "\xDB\xDB x", CharacterSet::Ascii, false, padded("## x", '#')},
      {"latin1_pipe_block", "\xDB", CharacterSet::Latin1, false, padded("#", '#')},
      {"latin1_lacks_box_and_greek", "\xC9\xCD\xBB \xE3 \x01", CharacterSet::Latin1, true, padded("+-+ p o", ' ')},
      {"latin9_lacks_the_half", "\xAB \xAA", CharacterSet::Latin9, true, padded("/ \xAC", ' ')},
      {"latin1_has_the_half", "\xAB", CharacterSet::Latin1, true, padded("\xBD", ' ')},
  };
  for (const RowCase& c : cases) {
    ShownRow shown;
    showRow(rowWith(c.text), c.set, c.colours, shown);
    EXPECT_EQ(charactersOf(shown), c.shown) << c.name;
  }
}

TEST(CharacterSet, ASpelledOutUmlautTakesTheRoomOfALaterBlankAndKeepsTheRestInPlace) {
  // "ä" at 1, "ö" at 3, a lone blank at 5 (kept: it parts two words), blanks at 7 to 9 of which
  // 7 and 8 give their room: "ae x oe y z" fills 1..8, "w" stays at 10
  Row row = rowWith("\x84x\x94y z   w");
  ShownRow shown;
  std::array<int, kColumns + 2> columns{};
  showRow(row, CharacterSet::Ascii, true, shown, &columns);
  EXPECT_EQ(charactersOf(shown).substr(0, 12), "aexoey z w  ");
  EXPECT_EQ(columns[1], 1);
  EXPECT_EQ(columns[2], 3);   // "x" moved on by the "e"
  EXPECT_EQ(columns[3], 4);
  EXPECT_EQ(columns[4], 6);   // "y" moved on by two
  EXPECT_EQ(columns[6], 8);   // "z"
  EXPECT_EQ(columns[10], 10);  // "w" in its own column again, and the rest
  EXPECT_EQ(columns[11], 11);
  EXPECT_EQ(columns[81], 81);
  EXPECT_EQ(charactersOf(shown).back(), ' ');  // the block at 80: a blank in its colour
}

TEST(CharacterSet, WithNoBlankLeftAnUmlautIsItsFirstLetter) {
  Row row;
  row.fill(Cell{'x', kGrey});
  row[10] = Cell{0x9A, kGrey};  // "Ü"
  row[20] = Cell{0xE1, kGrey};  // "ß"
  row[79] = Cell{' ', kGrey};   // one blank at the end: room for the first one only
  ShownRow shown;
  showRow(row, CharacterSet::Ascii, true, shown);
  const std::string text = charactersOf(shown);
  EXPECT_EQ(text.substr(10, 3), "Uex");
  EXPECT_EQ(text.substr(21, 2), "sx");
  EXPECT_EQ(text.size(), 80u);
  EXPECT_EQ(text.back(), 'x');
}

TEST(CharacterSet, TheBlockIsABlankInItsColour) {
  Row row = rowWith("");
  row[0] = Cell{219, 0x74};  // red on grey
  row[1] = Cell{219, 0x1C};  // light red on blue
  ShownRow shown;
  showRow(row, CharacterSet::Latin1, true, shown);
  EXPECT_EQ(shown[0], (ShownCell{' ', 0x44}));
  EXPECT_EQ(shown[1], (ShownCell{' ', 0x14C}));  // a bright background: bit 8
}

TEST(CharacterSet, EveryCodeHasAShapeInEverySet) {
  for (int code = 0; code < 256; ++code) {
    std::string ascii;
    appendInSet(ascii, static_cast<std::uint8_t>(code), CharacterSet::Ascii);
    ASSERT_FALSE(ascii.empty()) << code;
    ASSERT_LE(ascii.size(), 2u) << code;
    for (const char c : ascii) {
      EXPECT_TRUE(c >= 32 && c < 127) << code;
    }
    for (const CharacterSet set : {CharacterSet::Latin1, CharacterSet::Latin9}) {
      std::string bytes;
      appendInSet(bytes, static_cast<std::uint8_t>(code), set);
      ASSERT_FALSE(bytes.empty()) << code;
      for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 32 && byte != 127 && (byte < 0x80 || byte >= 0xA0)) << code;  // no control
      }
    }
  }
}

TEST(CharacterSet, TypedBytesReadInTheSet) {
  EXPECT_EQ(utf8FromSet("a\xE4\xDF", CharacterSet::Latin1), "a\xC3\xA4\xC3\x9F");
  EXPECT_EQ(utf8FromSet("\xA4\xE4", CharacterSet::Latin9), "\xE2\x82\xAC\xC3\xA4");  // the euro sign
  EXPECT_EQ(utf8FromSet("a\xE4z", CharacterSet::Ascii), "az");
  EXPECT_EQ(utf8FromSet("\x9B" "A", CharacterSet::Ascii), "\xC2\x9B" "A");  // an 8-bit CSI stays one
  EXPECT_EQ(utf8FromSet("\xC3\xA4", CharacterSet::Utf8), "\xC3\xA4");
  // and the keys they make
  std::vector<Key> keys;
  decodeKeys(utf8FromSet("\xE4\xFC\xDC", CharacterSet::Latin1), true, keys);
  EXPECT_EQ(keys, (std::vector<Key>{characterKey(132), characterKey(129), characterKey(154)}));
  keys.clear();
  decodeKeys(utf8FromSet("\x9B" "D", CharacterSet::Latin1), true, keys);
  EXPECT_EQ(keys, (std::vector<Key>{namedKey(KeyName::Left)}));
  // ISO 8859-1 has no characters at 0x80..0x9F: there they are C1 controls, a string among them.
  keys.clear();
  decodeKeys(utf8FromSet("\x9D" "0;Titel\x9C" "x", CharacterSet::Latin1), false, keys);
  EXPECT_EQ(keys, (std::vector<Key>{characterKey('x')}));
  // The same into room of the caller's, three bytes for each one read.
  char room[3 * 4];
  const std::size_t length = utf8FromSet("\xA4\xE4\x9B" "A", CharacterSet::Latin9, room);
  EXPECT_EQ(std::string(room, length), "\xE2\x82\xAC\xC3\xA4\xC2\x9B" "A");
}

TEST(CharacterSet, TextInTheSet) {
  EXPECT_EQ(textInSet("Unzul\x84ssiger Funktionsaufruf", CharacterSet::Ascii), "Unzulaessiger Funktionsaufruf");
  EXPECT_EQ(textInSet("Unzul\x84ssiger", CharacterSet::Latin1), "Unzul\xE4ssiger");
  EXPECT_EQ(textInSet("Unzul\x84ssiger", CharacterSet::Utf8), "Unzul\xC3\xA4ssiger");
  EXPECT_EQ(widthInSet("n\xC3\xB6tig", CharacterSet::Utf8), 5u);
  EXPECT_EQ(widthInSet("n\xF6tig", CharacterSet::Latin1), 5u);
}

TEST(TerminalType, OnlyThoseWithCursorAddressingCanBeDriven) {
  for (const char* term : {"", "dumb", "unknown", "lpr", "glasstty", "tty33"}) {
    EXPECT_FALSE(terminalCanBeDriven(term)) << term;
  }
  for (const char* term : {"xterm", "xterm-256color", "linux", "tmux-256color", "screen", "vt100", "dumb-emacs-ansi"}) {
    EXPECT_TRUE(terminalCanBeDriven(term)) << term;
  }
}

}  // namespace
