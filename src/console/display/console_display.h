// What a display of the console is: the hooks through which the console asks it to show the screen
// (screen_model.h) and for keys (key_input.h), which the display fills in and the program hands to
// startConsole. The terminal backend is the program's display; the console itself does no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "key_input.h"

enum class DisplayKind : std::uint8_t {
  None,      // tests: nothing is shown, keys are scripted
  Terminal,  // standard input and output are terminals
  Stream,    // otherwise: screen dumps as text on standard output
};

// What the console asks of the display it is shown on. Every hook is set.
struct ConsoleDisplay {
  DisplayKind (*kind)();
  // Asks for the 80 x 50 screen; false when the display cannot give it (error 5 follows).
  bool (*provideTextMode)();
  // Brings the terminal up to date with the screen state (only changed cells are sent).
  void (*presentScreen)();
  // Stream display: writes the whole screen as 50 lines of text without trailing blanks, in the
  // locale's character set (the full block as "#" outside UTF-8).
  void (*dumpScreen)();
  // Waits for input and appends the keys it gives; false at the end of input.
  bool (*readKeys)(std::vector<Key>& keys);
  // Drops the input the terminal holds and has not yet given as keys.
  void (*discardInput)();
  // Standard input is a terminal (keys are decoded from its sequences).
  bool (*inputIsTerminal)();
  // Waits for one key and drops it, whatever it is (the key prompt's wait); false at the end of
  // input. Needs no memory beyond what the display holds from its start.
  bool (*waitForAnyKey)();
  // Writes "wurzelix: <text>" and a line end to standard error (after the terminal has been given
  // back), code page 437 text in the display's character set, other text as it is. Needs no memory
  // beyond what the display holds from its start; a text longer than that room is cut.
  void (*writeErrorLine)(std::string_view text, bool cp437);
  // Sounds the terminal's bell.
  void (*bell)();
  // Gives the terminal back as it was found, a terminal of 80 x 50 from the start with the last
  // screen kept on its own screen; idempotent.
  void (*stop)();
  // True when standard input and standard output are both the terminal.
  bool (*inputAndOutputAreTerminal)();
};
