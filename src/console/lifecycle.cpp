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

// The end after a failure takes no memory: every text it writes is held from the start or in
// values of its own, and the display writes into room it reserved at its start.
void keyPromptAndWait() {
  if (!inputAndOutputAreTerminal()) return;
  plainOutput("\r\n");
  plainOutput(kKeyPromptText);
  presentScreen();
  std::this_thread::sleep_for(kKeyPromptPause);
  discardTypedAhead();
  waitForAnyKey();  // any key ends the wait, Ctrl+C included; it is not echoed
  plainOutput("\r\n");
}

}  // namespace

// After the terminal is given back the report goes to standard error as one line, and so does
// the note saying what the report cannot; standard output keeps only the screen.
void endAfterRunError(const RunError& error) {
  consoleState().endingAfterFailure = true;
  const ReportText report = reportText(error);
  plainOutput("\r\n");
  plainOutput(report.view());
  plainOutput("\r\n");
  keyPromptAndWait();
  if (displayKind() == DisplayKind::Stream) dumpScreen();
  endConsole();
  writeErrorLine(report.view(), true);
  if (!error.note.empty()) writeErrorLine(error.note, false);
}

void endAfterInterruption() {
  consoleState().endingAfterFailure = true;
  discardTypedAhead();
  plainOutput(kInterruptionText);
  keyPromptAndWait();
  if (displayKind() == DisplayKind::Stream) dumpScreen();
  endConsole();
}
