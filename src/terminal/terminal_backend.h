// What the parts of the terminal backend share: its lasting state and the calls between them.
// terminal.cpp takes the terminal and gives the console its hooks, terminal_output.cpp brings what
// the console shows to the terminal (or the stream), terminal_input.cpp reads the keys.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console_display.h"
#include "key_decoder.h"
#include "terminal_parts.h"

inline constexpr std::size_t kReadChunk = 4096;
inline constexpr std::size_t kScreenTextCapacity = kRows * (kColumns * 3 + 1);
inline constexpr std::size_t kErrorLineCapacity = 8192;

// The backend's lasting state, one instance, made before main without memory.
struct Backend {
  DisplayKind kind = DisplayKind::None;
  bool ttyInput = false;
  TerminalFamily family = TerminalFamily::Xterm;
  CharacterSet charset = CharacterSet::Utf8;  // the locale's: what is written and read
  int rows = 0;  // the terminal's size now; 0 when it gives none
  int columns = 0;
  int startRows = 0;  // the size found at start
  int startColumns = 0;
  bool resizeRequested = false;
  TerminalView view;
  bool clearFirst = false;      // what the terminal shows is unknown: clear before drawing
  bool showingMessage = false;  // the terminal shows the too-small message
  int messageRows = 0;
  int messageColumns = 0;
  int rowOffset = 0;  // screen rows above the window (the end after a failure in a small window)
  bool shapeWasChanged = false;
  bool bellPending = false;
  bool bellSentForBatch = false;  // one bell per batch of keys read, however many keys ring it
  bool inputEnded = false;
  bool outputBroken = false;
  KeyDecoder decoder;   // what the terminal's bytes have begun and not yet ended
  std::vector<Key> typedBeforeStart;  // keys the terminal held when the program took it
  std::string streamBytes;  // a stream's bytes not yet decoded: an incomplete UTF-8 character
  std::string out;      // one frame, written at once
  // What the end after a failure writes into, held from the start: that end needs no memory.
  std::string screenText;       // the screen dump
  std::array<char, kErrorLineCapacity> errorLine{};  // a line on standard error: there before main,
                                                      // for a failure of the start itself
  std::vector<Key> promptKeys;  // the keys that end the key prompt's wait
  ConsoleState shifted;         // the screen moved up to show the cursor row in a low window
};

extern Backend backend;

// --- Taking the terminal (terminal.cpp) ----------------------------------------------------------

// The bytes and the size request that give the terminal back, made ready for the handlers.
void prepareLeaveBytes();

// The terminal gives a size smaller than 80 x 50.
bool tooSmall();

// Every cell shown may be wrong: draw them all again after a clear. The cursor keeps its state
// unless the modes were set again, which hides it and leaves the terminal's own shape.
void forgetView(bool reentered);

// Takes the news the signal handlers left; true when the screen must be drawn again.
bool takeSignalNews();

// --- Output (terminal_output.cpp) ----------------------------------------------------------------

// Writes the bytes to the terminal (or the stream). A write that fails ends the program at once,
// the terminal given back.
void sendToTerminal(const std::string& bytes);

// The too-small message, unless the terminal shows it already for its size.
void showTooSmallMessage();

// The hooks of the display that write.
void presentTerminalScreen();
void dumpTerminalScreen();
void writeTerminalErrorLine(std::string_view text, bool cp437);
void ringTerminalBell();

// --- Input (terminal_input.cpp) ------------------------------------------------------------------

// Keys typed before the program took the terminal waited in its cooked mode, which made each Enter
// (CR) a line feed (ICRNL). Those bytes, and only those, are taken at once as the raw mode starts,
// their line feeds Enters again; a line feed that comes later is Ctrl+J. (A byte arriving between
// the mode change and the count is taken as typed ahead: nobody types a Ctrl+J at that instant.)
void takeKeysTypedAhead();

enum class Arrival { Keys, News, Ended };

// Waits on the terminal: keys decoded from its bytes, or news from a signal, or the end of input.
// Needs no memory but `keys`' own.
Arrival collectTerminalKeys(std::vector<Key>& keys);

// The hooks of the display that read.
bool readTerminalKeys(std::vector<Key>& keys);
void discardTerminalInput();
bool waitForAnyTerminalKey();
