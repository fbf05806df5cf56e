// The frame of every pass, the one-key question at its end and the way out, on real terminal types:
// the real binary on an 80 x 50 pty, read back through libvterm.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kTitle = " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ";
const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kContinuation = " Neue Polynom-Eingabe___[Beliebige Taste] .... Beenden___[Esc] ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
const std::string kOnePass = "2\r1\r-3\r2\r";  // degree 2: x^2 - 3x + 2

std::string blocks(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += kBlock;
  return text;
}

// The frame's cells: row 1 blocks at 1-3 and 71-80 around the title, rows 2-49 blocks at 1 and 80
// only, row 50 all blocks, on the light grey of the cleared screen; with `interiorOnGrey` every
// cell inside too. Returns the first few cells that differ.
std::string frameDifferences(const VtermSession& session, bool interiorOnGrey = false) {
  std::string differences;
  int count = 0;
  const auto expect = [&](int row, int column, bool blockWanted, const std::string& text, int foreground,
                          int background) {
    const ScreenCellView cell = session.cell(row, column);
    const bool textOk = blockWanted ? cell.text == kBlock : (text.empty() ? cell.text != kBlock : cell.text == text);
    const bool colourOk =
        (foreground < 0 || cell.foreground == foreground) && (background < 0 || cell.background == background);
    if ((textOk && colourOk && !cell.blink) || ++count > 8) return;
    differences += "(" + std::to_string(row) + "," + std::to_string(column) + ") shows '" + cell.text + "' " +
                   std::to_string(cell.foreground) + " on " + std::to_string(cell.background) +
                   (cell.blink ? " blinking" : "") + "; ";
  };
  for (int column = 1; column <= 80; ++column) {
    if (column >= 4 && column <= 70) {
      expect(1, column, false, kTitle.substr(static_cast<std::size_t>(column - 4), 1), 15, 4);
    } else {
      expect(1, column, true, "", 4, 7);
    }
  }
  for (int row = 2; row <= 49; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool border = column == 1 || column == 80;
      expect(row, column, border, "", border ? 4 : -1, border || interiorOnGrey ? 7 : -1);
    }
  }
  for (int column = 1; column <= 80; ++column) expect(50, column, true, "", 4, 7);
  return differences;
}

bool frameComplete(const VtermSession& session) { return session.rowText(50) == blocks(80); }

bool atDegreePrompt(const VtermSession& session) {
  return frameComplete(session) && session.rowText(6).starts_with(kBlock + "  " + kDegreePrompt) &&
         session.screenText().find("Hinweise") == std::string::npos;
}

bool atContinuationPrompt(const VtermSession& session) {
  return frameComplete(session) && session.rowText(48).starts_with(kBlock + std::string(8, ' ') + kContinuation);
}

SessionOptions onTerminal(const std::string& term) {
  SessionOptions options;
  options.term = term;
  return options;
}

bool isLinuxConsole(const std::string& term) { return term.starts_with("linux"); }

class FrameOnTerminal : public ::testing::TestWithParam<std::string> {};

TEST_P(FrameOnTerminal, FirstKeyWaitShowsTheFrameAndAsksForTheDegree) {
  VtermSession session(onTerminal(GetParam()));
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.waitQuiet();
  EXPECT_EQ(frameDifferences(session, true), "");
  EXPECT_EQ(session.rowText(1), blocks(3) + kTitle + blocks(10));  // not scrolled
  EXPECT_EQ(session.altScreen(), !isLinuxConsole(GetParam()));
  // The cursor is shown while a line is typed, after the prompt.
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.cursorRow(), 6);
  EXPECT_EQ(session.cursorColumn(), 4 + static_cast<int>(kDegreePrompt.size()));
}

// The whole first screen, prompt and cursor included, stands before the exact stage is opened: the
// program is stopped as it opens the stage (a preloaded shim), and what the terminal shows then is
// read; the pass goes on as usual when it continues.
TEST(FirstScreen, PromptAndCursorStandBeforeTheStageIsOpened) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  SessionOptions options;
  options.extraEnvironment = {std::string("LD_PRELOAD=") + STAGE_OPEN_STOP_SHIM,
                              // a sanitizer's runtime must come first; the shim is not instrumented
                              std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                                  ":verify_asan_link_order=0"};
  VtermSession session(options);
  ASSERT_TRUE(session.waitStopped()) << "the program never opened its stage";
  // Stopped, it writes nothing more: what is read now is everything it sent before the stage.
  const auto wholeScreen = [](const VtermSession& shown) {
    return atDegreePrompt(shown) && shown.cursorVisible() && shown.cursorRow() == 6 &&
           shown.cursorColumn() == 4 + static_cast<int>(kDegreePrompt.size());
  };
  EXPECT_TRUE(session.waitUntil(wholeScreen, std::chrono::seconds(5)))
      << "cursor at " << session.cursorRow() << "," << session.cursorColumn() << " shown "
      << session.cursorVisible() << ":\n" << session.screenText();
  EXPECT_EQ(frameDifferences(session, true), "");
  session.signal(SIGCONT);
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  EXPECT_NE(session.screenText().find("x0 1 (reell)                  2.000000"), std::string::npos)
      << session.screenText();
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
}

TEST_P(FrameOnTerminal, ContinuationPromptThenEscEndsAndGivesTheTerminalBack) {
  VtermSession session(onTerminal(GetParam()));
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  session.waitQuiet();
  for (int column = 10; column <= 72; ++column) {
    const ScreenCellView cell = session.cell(48, column);
    EXPECT_EQ(cell.foreground, 15) << "column " << column;
    EXPECT_EQ(cell.background, 1) << "column " << column;  // background 9 shows as 1
  }
  EXPECT_EQ(session.cell(48, 9).background, 7);
  EXPECT_EQ(session.cell(48, 73).background, 7);
  EXPECT_EQ(frameDifferences(session), "");
  EXPECT_FALSE(session.cursorVisible());  // a single key is awaited with the cursor hidden

  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_FALSE(session.altScreen());
  EXPECT_EQ(session.terminalModeChanges(), "");
  if (!isLinuxConsole(GetParam())) {
    // The line input changed the cursor's shape; the terminal's own is asked back.
    EXPECT_EQ(session.lastCursorStyleRequest(), 0);
  }
  // The terminal had 80 x 50 from the start: the last pass stays on its own screen.
  EXPECT_TRUE(atContinuationPrompt(session)) << session.screenText();
  EXPECT_EQ(frameDifferences(session), "");
  EXPECT_EQ(session.cursorRow(), 49);
  EXPECT_EQ(session.cursorColumn(), 20);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameOnTerminal,
                         ::testing::Values("xterm-256color", "xterm", "tmux-256color", "linux"),
                         [](const auto& term) {
                           std::string name = term.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// Every key but Esc at the one-key question starts a new pass on a cleared screen.
struct NextPassKey {
  const char* name;
  const char* bytes;
};

void PrintTo(const NextPassKey& key, std::ostream* out) { *out << key.name; }

class KeyAtContinuation : public ::testing::TestWithParam<NextPassKey> {};

TEST_P(KeyAtContinuation, StartsANewPassWithAFreshFrame) {
  VtermSession session;
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  session.waitQuiet();
  session.type(GetParam().bytes);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.waitQuiet();
  EXPECT_FALSE(session.exited());
  EXPECT_EQ(frameDifferences(session, true), "");
  // Nothing of the last pass is left: only the heading, the form and the new question.
  std::vector<std::string> expected(50, kBlock + std::string(78, ' ') + kBlock);
  expected[0] = blocks(3) + kTitle + blocks(10);
  expected[2] = framed(4, "Nullstellenberechnung fuer das Polynom");
  expected[3] = framed(6, "y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0");
  expected[5] = framed(4, kDegreePrompt);
  expected[49] = blocks(80);
  std::vector<std::string> shown;
  for (int row = 1; row <= 50; ++row) shown.push_back(session.rowText(row));
  EXPECT_EQ(firstDifferingRow(expected, shown), "");

  // The new pass works as the first did.
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  session.waitQuiet();
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyAtContinuation,
                         ::testing::Values(NextPassKey{"Letter", "x"}, NextPassKey{"Digit", "5"},
                                           NextPassKey{"Blank", " "}, NextPassKey{"Enter", "\r"},
                                           NextPassKey{"ArrowUp", "\x1b[A"}, NextPassKey{"F1", "\x1bOP"},
                                           NextPassKey{"CtrlC", "\x03"}),
                         [](const auto& key) { return std::string(key.param.name); });

// A shell runs the program, then writes a row one character longer than the terminal: with
// auto-wrap back on, the last character goes to the next row, and the shell's colours are plain.
// On a terminal of 80 x 50 the shell goes on where the program left the cursor, row 49, column 20,
// below the last pass (its two rows scroll the screen up by two); on a larger one the terminal's
// own screen is back, the cursor where it was before the program, at the top.
TEST(EndOfProgram, EscGivesTheShellBackAsItWas) {
  struct Case {
    int rows;
    int columns;
    int statusRow;  // where the shell's first row stands at the end
    int statusColumn;
  };
  for (const Case& c : {Case{50, 80, 47, 20}, Case{60, 100, 1, 1}}) {
    SessionOptions options;
    options.rows = c.rows;
    options.columns = c.columns;
    options.command = {"/bin/sh", "-c", R"("$0"; echo "status=$?"; printf "%0${1}d\n" 0; read x)", WURZELIX_BINARY,
                       std::to_string(c.columns + 1)};
    VtermSession session(options);
    ASSERT_TRUE(session.waitForText(kDegreePrompt)) << session.screenText();
    session.type(kOnePass);
    ASSERT_TRUE(session.waitForText(kContinuation)) << session.screenText();
    session.waitQuiet();
    session.type("\x1b");
    ASSERT_TRUE(session.waitForText("status=0")) << session.screenText();
    session.waitQuiet();
    const int row = c.statusRow;
    std::string status;
    for (int column = c.statusColumn; column < c.statusColumn + 8; ++column) status += session.cell(row, column).text;
    EXPECT_EQ(status, "status=0") << c.columns << "\n" << session.screenText();
    EXPECT_EQ(session.rowText(row + 1), std::string(static_cast<std::size_t>(c.columns), '0')) << c.columns;
    EXPECT_EQ(session.rowText(row + 2).substr(0, 2), "0 ") << c.columns;
    EXPECT_EQ(session.cell(row, c.statusColumn).foreground, -1) << c.columns;
    EXPECT_EQ(session.cell(row, c.statusColumn).background, -1) << c.columns;
    EXPECT_TRUE(session.cursorVisible()) << c.columns;
    EXPECT_FALSE(session.altScreen()) << c.columns;
    // The last pass above the shell's rows on 80 x 50 only.
    EXPECT_EQ(session.screenText().find("x0 1 (reell)                  2.000000") != std::string::npos, c.columns == 80)
        << session.screenText();
  }
}

// Every cell as the terminal shows it: text and colours.
std::vector<ScreenCellView> cellsOf(const VtermSession& session) {
  std::vector<ScreenCellView> cells;
  for (int row = 1; row <= session.rows(); ++row) {
    for (int column = 1; column <= session.columns(); ++column) cells.push_back(session.cell(row, column));
  }
  return cells;
}

// The cells that differ, at most ten of them named.
std::string cellDifferences(const VtermSession& session, const std::vector<ScreenCellView>& before) {
  const std::vector<ScreenCellView> after = cellsOf(session);
  std::string differences;
  int count = 0;
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
    const ScreenCellView& was = before[i];
    const ScreenCellView& is = after[i];
    if (was.text == is.text && was.foreground == is.foreground && was.background == is.background) continue;
    if (++count <= 10) {
      differences += "(" + std::to_string(i / 80 + 1) + "," + std::to_string(i % 80 + 1) + ") '" + was.text + "' " +
                     std::to_string(was.foreground) + "/" + std::to_string(was.background) + " -> '" + is.text + "' " +
                     std::to_string(is.foreground) + "/" + std::to_string(is.background) + "; ";
    }
  }
  return count == 0 ? "" : std::to_string(count) + " cells: " + differences;
}

// Every mode the program set is given back: the terminal's own screen, the cursor shown in the
// terminal's own shape, auto-wrap on, the terminal's modes as they were.
void expectModesGivenBack(const VtermSession& session) {
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.lastCursorStyleRequest(), 0);
  const std::string& out = session.output();
  const auto wrapOff = out.rfind("\x1b[?7l");
  ASSERT_NE(out.rfind("\x1b[?7h"), std::string::npos);
  EXPECT_TRUE(wrapOff == std::string::npos || out.rfind("\x1b[?7h") > wrapOff);
  EXPECT_EQ(out.substr(out.rfind("\x1b[")).substr(0, 6), "\x1b[?25h") << "nothing set after the modes";
  EXPECT_EQ(session.terminalModeChanges(), "");
}

// On a terminal of exactly 80 x 50 the end by Esc leaves the last pass on the terminal's own
// screen, every cell as it stood at the question, the cursor at row 49, column 20.
TEST(LastPass, StaysOnATerminalOf80x50AfterEsc) {
  VtermSession session;
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  ASSERT_TRUE(session.waitForKeyWait());
  const std::vector<ScreenCellView> atQuestion = cellsOf(session);
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_EQ(cellDifferences(session, atQuestion), "");
  EXPECT_EQ(session.cursorRow(), 49);
  EXPECT_EQ(session.cursorColumn(), 20);
  expectModesGivenBack(session);
}

// A fatal end keeps its report and key prompt there the same way; the line on standard error
// comes after, where the cursor was left.
TEST(LastPass, AFatalEndKeepsItsReportOnATerminalOf80x50) {
  VtermSession session;
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type("2\r1E-300\r1E300\r0\r");  // the root -1E600 lies beyond the double range: error 6
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_EQ(session.typeUntilExit("x"), 6);
  EXPECT_TRUE(frameComplete(session)) << session.screenText();
  EXPECT_EQ(session.rowText(1), blocks(3) + kTitle + blocks(10));
  EXPECT_TRUE(session.rowText(15).starts_with(kBlock + "  y = 1D-300x^2 +1D+300x")) << session.screenText();
  EXPECT_TRUE(session.rowText(16).starts_with("\u00dcberlauf in Modul WURZELIX an Adresse ")) << session.screenText();
  EXPECT_TRUE(session.rowText(18).starts_with(kKeyPrompt)) << session.screenText();
  EXPECT_TRUE(session.rowText(19).starts_with("wurzelix: \u00dcberlauf in Modul WURZELIX")) << session.screenText();
  expectModesGivenBack(session);
}

// On any other terminal the end gives its own screen back, the cursor where it was before.
TEST(LastPass, ALargerTerminalGetsItsOwnScreenBack) {
  for (const bool fatal : {false, true}) {
    SessionOptions options;
    options.rows = 60;
    options.columns = 100;
    VtermSession session(options);
    ASSERT_TRUE(session.waitForText(kDegreePrompt)) << session.screenText();
    if (fatal) {
      session.type("2\r1E-300\r1E300\r0\r");
      ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
      EXPECT_EQ(session.typeUntilExit("x"), 6);
      // Only the report's line, written once the screen was given back.
      const std::string screen = session.screenText();
      EXPECT_TRUE(screen.starts_with("wurzelix: \u00dcberlauf in Modul WURZELIX")) << screen;
      EXPECT_EQ(screen.find_first_not_of('\n', screen.find('\n')), std::string::npos) << screen;
    } else {
      session.type(kOnePass);
      ASSERT_TRUE(session.waitForText(kContinuation)) << session.screenText();
      ASSERT_TRUE(session.waitForKeyWait());
      session.type("\x1b");
      EXPECT_EQ(session.waitExit(), 0);
      EXPECT_EQ(session.screenText().find_first_not_of('\n'), std::string::npos) << session.screenText();
      EXPECT_EQ(session.cursorRow(), 1);
      EXPECT_EQ(session.cursorColumn(), 1);
    }
    expectModesGivenBack(session);
  }
}

TEST(EndOfProgram, SigtermAtTheContinuationPromptRestoresTheTerminal) {
  VtermSession session;
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  session.waitQuiet();
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
}

}  // namespace
