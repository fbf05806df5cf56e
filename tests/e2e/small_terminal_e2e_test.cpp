// A terminal smaller than 80 x 50: the program says what it needs, follows the size, and Esc there
// ends it with the report of a display that cannot give the screen. During a pass the keys still go
// to the hidden entry, and the end after a failure shows its texts in the part that fits. The size
// asked for at start is given back only while the window still has it.
#include <signal.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
const std::regex kIllegalCallReport(
    "Unzul\u00e4ssiger Funktionsaufruf in Modul WURZELIX an Adresse [0-9A-F]{4}:[0-9A-F]{4}");

SessionOptions sized(int rows, int columns) {
  SessionOptions options;
  options.rows = rows;
  options.columns = columns;
  return options;
}

// The row that shows both sizes, the one needed and the one there is; 0 if none.
int messageRow(const VtermSession& session, const std::string& sizeNow) {
  for (int row = 1; row <= session.rows(); ++row) {
    const std::string text = session.rowText(row);
    if (text.find("80 x 50") != std::string::npos && text.find(sizeNow) != std::string::npos) return row;
  }
  return 0;
}

bool atDegreePrompt(const VtermSession& session) {
  return session.rows() >= 50 && session.rowText(6).starts_with(kBlock + "  " + kDegreePrompt);
}

bool showsMessage(const VtermSession& session) {
  return session.screenText().find("80 x 50 Zeichen") != std::string::npos;
}

// The degree prompt on a full window, then the window made `rows` x `columns` by hand and the
// message shown.
void shrinkDuringAPass(VtermSession& session, const std::string& typed, int rows, int columns) {
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.type(typed);
  session.waitQuiet();
  session.resize(rows, columns);
  ASSERT_TRUE(session.waitUntil(showsMessage)) << session.screenText();
  session.waitQuiet();
}

// 40 columns are too few for the message in one row.
bool showsMessageAt40x20(const VtermSession& session) {
  const std::string text = session.screenText();
  return text.find("zu klein: 80 x 50") != std::string::npos && text.find("jetzt 40 x 20.") != std::string::npos;
}

int countReports(const std::string& text) {
  return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), kIllegalCallReport),
                                        std::sregex_iterator()));
}

TEST(SmallTerminal, ShowsTheNeededAndThePresentSizeInTheMiddle) {
  VtermSession session(sized(24, 80));
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return messageRow(s, "80 x 24") != 0; }))
      << session.screenText();
  session.waitQuiet();
  const int row = messageRow(session, "80 x 24");
  EXPECT_GE(row, 8);
  EXPECT_LE(row, 17);
  // and below it what to do
  EXPECT_NE(session.rowText(row + 1).find("Bitte das Fenster vergr\u00f6\u00dfern oder mit Esc beenden."),
            std::string::npos)
      << session.screenText();
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_EQ(session.screenText().find(kBlock), std::string::npos) << "no part of the frame is drawn";
  EXPECT_FALSE(session.exited());

  // The message follows the size, and the frame comes once there is room.
  session.resize(40, 100);
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return messageRow(s, "100 x 40") != 0; }))
      << session.screenText();
  session.resize(50, 80);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.waitQuiet();
  std::string row50;
  for (int column = 0; column < 80; ++column) row50 += kBlock;
  EXPECT_EQ(session.rowText(50), row50);
  EXPECT_EQ(session.screenText().find("80 x 50"), std::string::npos) << "the message is gone";
}

TEST(SmallTerminal, EscThereEndsWithTheIllegalFunctionCallReport) {
  VtermSession session(sized(24, 80));
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return messageRow(s, "80 x 24") != 0; }))
      << session.screenText();
  session.waitQuiet();
  session.type("\x1b");
  // A fatal error at the terminal asks for a key before it ends, and the user must see that.
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_EQ(countReports(session.screenText()), 1) << session.screenText();
  EXPECT_FALSE(session.exited());
  EXPECT_EQ(session.typeUntilExit(" "), 5);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
  // Written once more after the restore, so that it stays readable in the shell.
  EXPECT_EQ(countReports(session.screenText()), 1) << session.screenText();
}

TEST(SmallTerminal, DuringAPassKeysGoToTheHiddenEntryAndEscClearsIt) {
  VtermSession session;
  shrinkDuringAPass(session, "12", 24, 80);
  session.type("\x1b");  // clears the entry, as on a full window
  session.waitQuiet();
  session.type("2");
  session.waitQuiet();
  EXPECT_TRUE(showsMessage(session)) << session.screenText();
  session.resize(50, 80);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.waitQuiet();
  EXPECT_TRUE(session.rowText(6).starts_with(kBlock + "  " + kDegreePrompt + "2 ")) << session.rowText(6);
  session.type("\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe")) << session.screenText();
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
}

TEST(SmallTerminal, CtrlCDuringAPassShowsItsTextsInThePartThatFits) {
  VtermSession session;
  shrinkDuringAPass(session, "12", 24, 80);
  session.type("\x03");
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  session.waitQuiet();
  EXPECT_FALSE(showsMessage(session)) << session.screenText();
  EXPECT_TRUE(session.rowText(6).starts_with(kBlock + "  " + kDegreePrompt + "12*Unterbrochen*")) << session.rowText(6);
  EXPECT_TRUE(session.rowText(7).starts_with(kKeyPrompt)) << session.rowText(7);
  EXPECT_FALSE(session.exited());
  EXPECT_EQ(session.typeUntilExit("x"), 130);
  EXPECT_FALSE(session.altScreen());
  EXPECT_EQ(session.terminalModeChanges(), "");
}

TEST(SmallTerminal, AFatalReportBelowTheWindowMovesTheScreenUpUntilItFits) {
  VtermSession session;
  shrinkDuringAPass(session, "2\r1E-300\r1E300\r", 12, 80);
  session.type("0\r");  // the root -1E600 is beyond the double range: error 6 on screen row 16
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  session.waitQuiet();
  // Screen rows 7 to 18 in the 12 rows: the echo, the report, an empty row, the key prompt.
  EXPECT_TRUE(session.rowText(9).starts_with(kBlock + "  y = 1D-300x^2 +1D+300x ")) << session.screenText();
  EXPECT_TRUE(session.rowText(10).starts_with("\u00dcberlauf in Modul WURZELIX an Adresse ")) << session.screenText();
  EXPECT_TRUE(session.rowText(12).starts_with(kKeyPrompt)) << session.screenText();
  EXPECT_FALSE(session.cursorVisible());
  // Larger again: the whole screen from row 1, the report still on row 16.
  session.resize(50, 80);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  session.waitQuiet();
  EXPECT_TRUE(session.rowText(16).starts_with("\u00dcberlauf in Modul WURZELIX an Adresse ")) << session.screenText();
  EXPECT_TRUE(session.rowText(18).starts_with(kKeyPrompt)) << session.screenText();
  EXPECT_EQ(session.typeUntilExit("x"), 6);
}

TEST(SmallTerminal, TheSizeAskedForAtStartIsGivenBackOnlyWhileTheWindowStillHasIt) {
  struct Case {
    const char* name;
    int startRows;
    int handRows;  // 0: the window is left as the program asked
    int handColumns;
    bool sizeBack;  // the end asks for the start size again
  };
  for (const Case& c : {Case{"left at 80 x 50", 24, 0, 0, true}, Case{"made larger by hand", 24, 60, 100, false},
                        Case{"made smaller by hand", 24, 40, 90, false}, Case{"never asked", 50, 0, 0, false}}) {
    VtermSession session(sized(c.startRows, 80));
    if (c.startRows != 50) {
      ASSERT_TRUE(session.waitUntil([](const VtermSession& s) {
        return s.output().find("\x1b[8;50;80t") != std::string::npos;
      })) << c.name;
      session.resize(50, 80);  // as a terminal that does what is asked
    }
    ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << c.name << "\n" << session.screenText();
    if (c.handRows != 0) {
      session.resize(c.handRows, c.handColumns);
      session.waitQuiet();
    }
    session.type("\x03");
    ASSERT_TRUE(session.waitForText(kKeyPrompt)) << c.name << "\n" << session.screenText();
    EXPECT_EQ(session.typeUntilExit("x"), 130) << c.name;
    EXPECT_EQ(session.output().find("\x1b[8;24;80t") != std::string::npos, c.sizeBack) << c.name;
    if (c.startRows == 50) {
      EXPECT_FALSE(std::regex_search(session.output(), std::regex("\x1b\\[8;[0-9]+;[0-9]+t"))) << c.name;
    }
    EXPECT_FALSE(session.altScreen()) << c.name;
  }
}

// A stop leaves the terminal's own screen; the return must draw the message there again, as it
// draws the frame. Both at start and after the window shrank during a pass.
TEST(SmallTerminal, StopAndContinueShowTheMessageAgain) {
  for (const bool shrunkDuringAPass : {false, true}) {
    VtermSession session(shrunkDuringAPass ? sized(50, 80) : sized(20, 40));
    if (shrunkDuringAPass) {
      ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
      session.type("3");
      session.waitQuiet();
      session.resize(20, 40);
    }
    ASSERT_TRUE(session.waitUntil(showsMessageAt40x20)) << session.screenText();
    session.waitQuiet();
    const std::string before = session.screenText();
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return !s.altScreen(); })) << shrunkDuringAPass;
    session.waitQuiet();
    session.signal(SIGCONT);
    ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return s.altScreen() && showsMessageAt40x20(s); }))
        << "shrunk during a pass: " << shrunkDuringAPass << "\n" << session.screenText();
    session.waitQuiet();
    EXPECT_EQ(session.screenText(), before);
    EXPECT_FALSE(session.cursorVisible());
    // Still at work: room again brings the frame back, with the entry where it was.
    session.resize(50, 80);
    ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
    if (shrunkDuringAPass) {
      EXPECT_TRUE(session.waitForText(kDegreePrompt + "3"));
    }
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  }
}

TEST(SmallTerminal, LargerTerminalShowsTheScreenAtItsTopLeft) {
  VtermSession session(sized(60, 100));
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) {
    return s.rowText(6).starts_with(kBlock + "  " + kDegreePrompt);
  })) << session.screenText();
  session.waitQuiet();
  EXPECT_EQ(session.cell(50, 1).text, kBlock);
  EXPECT_EQ(session.cell(50, 80).text, kBlock);
  EXPECT_EQ(session.cell(1, 80).text, kBlock);
  EXPECT_EQ(session.cell(1, 81).text, " ");
  EXPECT_EQ(session.cell(51, 1).text, " ");
  EXPECT_EQ(session.rowText(51), std::string(100, ' '));
}

}  // namespace
