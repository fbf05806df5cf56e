// The console's start and end, normal or after a failure, and the switch to the text mode: what
// needs the display beside the screen model.
#include <chrono>
#include <thread>

#include "display_backend.h"
#include "key_input.h"
#include "screen_model.h"

void resetConsole() { consoleState() = ConsoleState{}; }

void setTextMode(int columns, int rows) {
  if (columns != kColumns || rows != kRows) raiseRunError(kIllegalFunctionCall);
  ConsoleState& screen = consoleState();
  if (screen.textModeSet) return;
  if (!provideTextMode()) raiseRunError(kIllegalFunctionCall);
  for (auto& row : screen.cells) row.fill(Cell{' ', 0x07});
  screen.row = 1;
  screen.column = 1;
  screen.cursorShape = CursorShape::Hidden;
  screen.textModeSet = true;
}

void startConsole(const ConsoleDisplay& display) { showConsoleOn(display); }

void showScreen() { presentScreen(); }

void endConsole() {
  presentScreen();
  stopDisplay();
}

namespace {

// How long the key prompt stands before keys count: the keys the user was still typing when the
// failure came arrive in this time and are dropped after it, so none of them ends the wait before
// the prompt could be read. Short enough not to be felt as a wait of its own.
constexpr std::chrono::milliseconds kKeyPromptPause{300};

void keyPromptAndWait() {
  if (!inputAndOutputAreTerminal()) return;
  plainOutput("\r\n" + keyPromptText());
  presentScreen();
  std::this_thread::sleep_for(kKeyPromptPause);
  discardTypedAhead();
  nextKey();  // any key ends the wait, Ctrl+C included; it is not echoed
  plainOutput("\r\n");
}

}  // namespace

void endAfterRunError(const RunError& error) {
  consoleState().endingAfterFailure = true;
  plainOutput("\r\n" + reportLine(error) + "\r\n");
  keyPromptAndWait();
  if (displayKind() == DisplayKind::Stream) dumpScreen();
  const bool terminal = displayKind() == DisplayKind::Terminal;
  endConsole();
  if (terminal) writeAfterRestore(textForDisplay(reportLine(error)) + "\n");
  if (!error.note.empty()) writeErrorText("wurzelix: " + error.note + "\n");
}

void endAfterInterruption() {
  consoleState().endingAfterFailure = true;
  discardTypedAhead();
  plainOutput(interruptionText());
  keyPromptAndWait();
  if (displayKind() == DisplayKind::Stream) dumpScreen();
  endConsole();
}
