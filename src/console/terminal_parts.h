// The pure parts of the terminal backend: the code page 437 glyph table, byte-stream key decoding
// and the renderer that turns the screen state into terminal output. No I/O here.
#pragma once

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

// Appends the UTF-8 form of `codePoint`.
void appendUtf8(std::string& out, char32_t codePoint);

// Reads one UTF-8 character at the start of `bytes`. Returns the bytes it takes (0 when the
// sequence is incomplete at the end of `bytes`); `codePoint` is nullopt for a malformed sequence.
std::size_t readUtf8(std::string_view bytes, std::optional<char32_t>& codePoint);

// Decodes the UTF-8 character at the start of `bytes` into its key where code page 437 has it
// (others give none). Returns the bytes it takes; 0 for a character incomplete at the end of
// `bytes` unless `atEnd`, when the cut-off character takes all of them.
std::size_t decodeUtf8Key(std::string_view bytes, bool atEnd, std::vector<Key>& keys);

// Keys from a byte stream (standard input not a terminal): every byte is a character key, UTF-8
// characters become their code page 437 codes, others are dropped. An incomplete UTF-8 character
// at the end is left unused unless `atEnd`. Returns the bytes used.
std::size_t decodeStreamBytes(std::string_view bytes, bool atEnd, std::vector<Key>& keys);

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
  ScreenCells cells{};
  bool cellsKnown = false;  // false: the cells must all be sent
  int row = 0;              // cursor row, 0 when unknown
  int column = 0;           // cursor column, 0 when unknown
  int attribute = -1;       // the SGR state as a cell attribute, -1 when unknown
  bool cursorVisible = false;
  CursorShape shape = CursorShape::Hidden;  // Hidden: the terminal's own shape
  bool shapeChanged = false;                // a shape was ever sent (the end sends the default back)
};

// Appends what brings the terminal from `view` to `screen` and updates `view`: only cells that
// differ are written, rows and columns beyond `rows` x `columns` (the terminal's size) are left out,
// and the cursor ends hidden or shown in its shape at the screen's cursor.
void renderScreen(const ConsoleState& screen, int rows, int columns, TerminalFamily family,
                  TerminalView& view, std::string& out);

// The German message shown while the terminal is smaller than 80 x 50, as UTF-8 lines no wider
// than `columns` (words are not split).
std::vector<std::string> tooSmallMessage(int rows, int columns);

// Appends a cleared terminal with the message in its middle; the view becomes unknown.
void renderTooSmall(int rows, int columns, TerminalView& view, std::string& out);
