// The pure parts of the terminal backend: the code page 437 glyph table, byte-stream key decoding
// and the renderer that turns the screen state into terminal output. No I/O here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_input.h"
#include "screen_model.h"

// --- Code page 437 -------------------------------------------------------------------------------

// The Unicode code point of the glyph for a code page 437 code (0 shows as a blank, 255 as no-break
// space).
char32_t cp437Glyph(std::uint8_t code);

// The code page 437 code showing `codePoint` as a printable character (32..126, 128..255);
// nullopt when code page 437 has no such character.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

// Code page 437 text as UTF-8, every code as its glyph (219 is U+2588, 132 is U+00E4).
std::string cp437ToUtf8(std::string_view text);

// The most bytes one character takes in any set: four of UTF-8.
inline constexpr std::size_t kLongestForm = 4;

// Appends the UTF-8 form of `codePoint`.
void appendUtf8(std::string& out, char32_t codePoint);
// The same into `out`, which has room for kLongestForm bytes; returns the length. Needs no memory.
std::size_t encodeUtf8(char32_t codePoint, char* out);

// Decodes the UTF-8 character at the start of `bytes` into its key where code page 437 has it
// (others give none). Returns the bytes it takes; 0 for a character incomplete at the end of
// `bytes` unless `atEnd`, when the cut-off character takes all of them.
std::size_t decodeUtf8Key(std::string_view bytes, bool atEnd, std::vector<Key>& keys);

// Keys from a byte stream (standard input not a terminal): every byte is a character key, UTF-8
// characters become their code page 437 codes, others are dropped. An incomplete UTF-8 character
// at the end is left unused unless `atEnd`. Returns the bytes used.
std::size_t decodeStreamBytes(std::string_view bytes, bool atEnd, std::vector<Key>& keys);

// --- The terminal's character set ----------------------------------------------------------------

enum class CharacterSet : std::uint8_t {
  Utf8,    // every code page 437 glyph
  Latin1,  // ISO 8859-1: umlauts, most accented letters
  Latin9,  // ISO 8859-15: as ISO 8859-1 without its fractions and a few signs
  Ascii,   // ANSI_X3.4-1968, the C locale
};

// The set of a locale's codeset name as nl_langinfo(CODESET) gives it ("UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968"); any set not known here is taken as ASCII.
CharacterSet characterSetFor(std::string_view codeset);

// The set of the user's locale (LC_ALL, LC_CTYPE, LANG, the first that is set); for a locale that
// is not installed, the set its name gives ("xx_YY.UTF-8"), else ASCII.
CharacterSet localeCharacterSet();

// Appends the code as the set shows it: its glyph where the set has it, else its nearest ASCII.
void appendInSet(std::string& out, std::uint8_t code, CharacterSet set);
// The same into `out`, which has room for kLongestForm bytes; returns the length. Needs no memory.
std::size_t formInSet(std::uint8_t code, CharacterSet set, char* out);

// Code page 437 text in the set, each code as appendInSet writes it.
std::string textInSet(std::string_view cp437, CharacterSet set);

// The characters a text in the set takes on the screen.
std::size_t widthInSet(std::string_view text, CharacterSet set);

// Bytes typed in the set as UTF-8, for the key decoder (identity for UTF-8; in ASCII the bytes
// 160..255, which it has not, are dropped).
std::string utf8FromSet(std::string_view bytes, CharacterSet set);
// The same into `out`, which has room for three bytes for each of `bytes`; returns the length.
// Needs no memory of its own.
std::size_t utf8FromSet(std::string_view bytes, CharacterSet set, char* out);

// One screen cell as the terminal is to show it: `character` is the code page 437 code in UTF-8,
// otherwise the byte of the set; `attribute` as a cell's, with bit 8 for a bright background.
struct ShownCell {
  std::uint8_t character = ' ';
  std::uint16_t attribute = 0x07;
  bool operator==(const ShownCell&) const = default;
};
using ShownRow = std::array<ShownCell, kColumns>;
using ShownCells = std::array<ShownRow, kRows>;

// A screen row as the set shows it. Outside UTF-8 the full block is a blank in the block's colour
// (`colours`) or "#" (a stream), and a code the set lacks is its nearest ASCII; a form of two
// letters takes the room of a blank further right, so that the rest of the row keeps its columns,
// or, with no blank left, is its first letter alone. `shownColumn`, when given, gets for every
// column 1..81 of the row the column it is shown in.
void showRow(const std::array<Cell, kColumns>& row, CharacterSet set, bool colours, ShownRow& shown,
             std::array<int, kColumns + 2>* shownColumn = nullptr);

// --- Rendering -----------------------------------------------------------------------------------

// Appends the decimal digits of `n` (a sequence's parameter).
void appendNumber(std::string& out, int n);

enum class TerminalFamily : std::uint8_t {
  Xterm,         // xterm and its kin (tmux, screen, VTE, rxvt ...): 16 foregrounds, DECSCUSR
  LinuxConsole,  // TERM=linux: bold for bright, 8 colours, its own cursor shapes
};

TerminalFamily terminalFamilyFor(std::string_view term);

// What the terminal shows, as far as the program knows it.
struct TerminalView {
  ShownCells cells{};
  bool cellsKnown = false;  // false: the cells must all be sent
  int row = 0;              // cursor row, 0 when unknown
  int column = 0;           // cursor column, 0 when unknown
  int attribute = -1;       // the SGR state as a cell attribute, -1 when unknown
  bool cursorVisible = false;
  CursorShape shape = CursorShape::Hidden;  // Hidden: the terminal's own shape
  bool shapeChanged = false;                // a shape was ever sent (the end sends the default back)
};

// The most one frame can take: a cursor move (8 bytes), a colour change (14) and a glyph (3) for
// every cell, and the clearing and cursor sequences around them. Into `out` with this room
// renderScreen needs no memory.
inline constexpr std::size_t kFrameCapacity = kRows * kColumns * (8 + 14 + 3) + 256;

// Appends what brings the terminal from `view` to `screen` and updates `view`: only cells that
// differ are written, rows and columns beyond `rows` x `columns` (the terminal's size) are left out,
// and the cursor ends hidden or shown in its shape at the screen's cursor.
void renderScreen(const ConsoleState& screen, int rows, int columns, TerminalFamily family,
                  TerminalView& view, std::string& out, CharacterSet set = CharacterSet::Utf8);

// The German message shown while the terminal is smaller than 80 x 50, as lines in the set no
// wider than `columns` (words are not split): the sizes, then what to do.
std::vector<std::string> tooSmallMessage(int rows, int columns, CharacterSet set = CharacterSet::Utf8);

// Appends a cleared terminal with the message in its middle; the view becomes unknown.
void renderTooSmall(int rows, int columns, TerminalView& view, std::string& out,
                    CharacterSet set = CharacterSet::Utf8);

// A terminal that cannot place the cursor (TERM unset, empty, "dumb", a printing terminal).
bool terminalCanBeDriven(std::string_view term);
