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
    EXPECT_EQ(session.screenText().find(kBlock), std::string::npos) << "the main screen is back";
  }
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

TEST(EndOfProgram, EscGivesTheShellBackAsItWas) {
  // A shell runs the program, then writes a row one character longer than the terminal: with
  // auto-wrap back on, the last character goes to the next row, and the shell's colours are plain.
  SessionOptions options;
  options.command = {"/bin/sh", "-c", R"("$0"; echo "status=$?"; printf '%081d\n' 0; read x)", WURZELIX_BINARY};
  VtermSession session(options);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(kOnePass);
  ASSERT_TRUE(session.waitUntil(atContinuationPrompt)) << session.screenText();
  session.waitQuiet();
  session.type("\x1b");
  ASSERT_TRUE(session.waitForText("status=0")) << session.screenText();
  session.waitQuiet();
  int row = 1;
  while (row < 48 && !session.rowText(row).starts_with("status=0")) ++row;
  ASSERT_TRUE(session.rowText(row).starts_with("status=0")) << session.screenText();
  EXPECT_EQ(session.rowText(row + 1), std::string(80, '0'));
  EXPECT_EQ(session.rowText(row + 2).substr(0, 2), "0 ");
  EXPECT_EQ(session.cell(row, 1).foreground, -1);
  EXPECT_EQ(session.cell(row, 1).background, -1);
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_FALSE(session.altScreen());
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
