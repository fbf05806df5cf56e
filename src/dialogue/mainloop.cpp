// The program's only loop: frame, dialog, echo, roots, and the one-key question.
#include <string>

#include "console.h"
#include "numtext.h"
#include "pass.h"
#include "screen_colours.h"
#include "terminal.h"

namespace {

constexpr char kBlock = '\xDB';  // full block of code page 437
// One blank, the name, 13 blanks and a credit of 45 characters ending in a blank: 67 in all.
constexpr std::string_view kTitleText =
    " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ";
static_assert(kTitleText.size() == 67);
constexpr std::string_view kContinuationPrompt =
    " Neue Polynom-Eingabe___[Beliebige Taste] .... Beenden___[Esc] ";
static_assert(kContinuationPrompt.size() == 63);

void setColours(ScreenColours colours) { setColor(colours.foreground, colours.background); }

}  // namespace

std::string textForTheUser(std::string_view cp437) { return textInLocaleCharacterSet(cp437); }

// The console has its display before the terminal is taken, so that a start that fails is reported.
void prepareProgram() {
  startConsole(terminalDisplay());
  requireRoomForTheEnd();
}

void startProgram() { startTerminal(); }

void endProgram() { endConsole(); }

void endProgramAfterRunError(const RunError& error) { endAfterRunError(error); }

void endProgramAfterInterruption() { endAfterInterruption(); }

void drawFrame() {
  setColours(kFrameColours);
  // A function-key line left on by Ctrl+T would make the locate to row 50 fail; a new pass
  // switches it off instead.
  if (consoleFunctionKeyLineShown()) switchFunctionKeyLine(false);
  clearScreen();
  const std::string border(kColumns, kBlock);
  locate(1, 1);
  putText(border);
  for (int row = 2; row <= kScrollBottom; ++row) {
    locate(row, 1);
    putText(std::string(1, kBlock));
    locate(row, kColumns);
    putText(std::string(1, kBlock));
  }
  locate(kRows, 1);
  putText(border);  // the bottom-right cell scrolls nothing
  setColours(kTitleColours);
  locate(1, 4);
  putText(kTitleText);
  setColours(kDialogColours);
}

// The closing question at `row`: true for a new pass, false for the end.
static bool askContinue(int row) {
  locate(row, 10);
  setColours(kQuestionColours);
  putText(kContinuationPrompt);
  endLine();
  return readKey() != std::string(1, kEsc);
}

void runProgram() {
  DialogueData& data = dialogueData();
  setTextMode(kColumns, kRows);
  int questionRow = 0;
  // FLINT and Arb are loaded once the first screen stands, prompt and cursor included, and before
  // the first key is read: a stage that cannot be loaded ends the program before anything is typed.
  runAtNextKeyWait(loadExactStage);
  do {
    drawFrame();
    readPolynomial();
    data.epsilon = kEpsilon;
    echoPolynomial();
    questionRow = showRoots();
  } while (askContinue(questionRow));
  setColours(kEndColours);
  locate(std::nullopt, 20);
}
