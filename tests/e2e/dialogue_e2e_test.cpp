// Whole passes of the real program on an 80 x 50 terminal, read back as a person sees them.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kContinuation = " Neue Polynom-Eingabe___[Beliebige Taste] .... Beenden___[Esc] ";
const std::string kHeadings = "    Nullstellen              Realteil               Imaginaerteil";
const std::string kDashes = "   -----------------     -----------------       --------------------";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";

std::string titleRow() {
  return kBlock + kBlock + kBlock + " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) " +
         kBlock + kBlock + kBlock + kBlock + kBlock + kBlock + kBlock + kBlock + kBlock + kBlock;
}

std::string blockRow() {
  std::string row;
  for (int i = 0; i < 80; ++i) row += kBlock;
  return row;
}

std::vector<std::string> shownRows(const VtermSession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 50; ++row) rows.push_back(session.rowText(row));
  return rows;
}

// The screen of one degree-2 pass: every row, given the rows that differ from an empty frame.
std::vector<std::string> degreeTwoScreen(const std::string& a2, const std::string& a1, const std::string& a0,
                                         const std::string& echo, const std::string& root1,
                                         const std::string& root2) {
  std::vector<std::string> rows(50, framed(2));
  auto set = [&rows](int row, int column, const std::string& content) {
    rows[static_cast<std::size_t>(row - 1)] = framed(column, content);
  };
  rows[0] = titleRow();
  set(3, 4, "Nullstellenberechnung fuer das Polynom");
  set(4, 6, "y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0");
  set(6, 4, kDegreePrompt + "2");
  set(8, 4, "Gib die Koeffizienten a_2 bis a_0 ein");
  set(9, 8, "a_2 = " + a2);
  set(10, 8, "a_1 = " + a1);
  set(11, 8, "a_0 = " + a0);
  set(14, 4, "Das Polynom");
  set(15, 4, echo);
  set(17, 4, "... hat die folgenden Nullstellen: ");
  set(19, 4, kHeadings);
  set(20, 4, kDashes);
  set(21, 4, root1);
  set(22, 4, root2);
  set(41, 4, "Hinweise:");
  set(42, 6, "- Wenn der Imaginaerteil 0 ist, handelt es sich um eine reelle");
  set(43, 8, "Nullstelle, bei der der Funktionsgraph die x-Achse schneidet oder");
  set(44, 8, "beruehrt");
  set(45, 6, "- Bei mehrfachen reellen Nullstellen bildet die x-Achse eine Tangente");
  set(46, 8, "des Graphen (z.B. beruehrt der Graph die x-Achse ohne sie zu schneiden)");
  set(48, 10, kContinuation);
  rows[49] = blockRow();
  return rows;
}

// Types `typed` at the first degree prompt and reads until `until` shows and the output is quiet.
bool typeAndWait(VtermSession& session, const std::string& typed,
                 const std::string& until = "Neue Polynom-Eingabe") {
  if (!session.waitForText(kDegreePrompt)) return false;
  session.type(typed);
  if (!session.waitForText(until)) return false;
  session.waitQuiet();
  return true;
}

// The colours of every cell as the terminal shows them, one letter a cell (screen_rows.h).
ColourRows shownColours(const VtermSession& session) {
  ColourRows colours;
  for (int row = 1; row <= 50; ++row) {
    std::string letters;
    for (int column = 1; column <= 80; ++column) {
      const ScreenCellView cell = session.cell(row, column);
      letters += colourLetter(cell.foreground, cell.background);
    }
    colours.push_back(letters);
  }
  return colours;
}

TEST(DialogueEndToEnd, QuadraticWithRealRootsScreenAndColours) {
  VtermSession session;
  ASSERT_TRUE(typeAndWait(session, "2\r1\r-3\r2\r"));
  const auto expected = degreeTwoScreen(
      "1", "-3", "2", "y = x^2 -3x +2",
      "    x0 1 (reell)                  2.000000               0.000000 * i",
      "    x0 2 (reell)                  1.000000               0.000000 * i");
  EXPECT_EQ(firstDifferingRow(expected, shownRows(session)), "");

  const std::string colours =
      firstDifferingRow(degreeTwoPassColours({"1", "-3", "2"}, "y = x^2 -3x +2"), shownColours(session));
  EXPECT_TRUE(colours.empty()) << colours;
  EXPECT_FALSE(session.cursorVisible());

  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
}

TEST(DialogueEndToEnd, QuadraticWithAComplexPair) {
  VtermSession session;
  ASSERT_TRUE(typeAndWait(session, "2\r1\r1\r1\r"));
  const auto expected = degreeTwoScreen(
      "1", "1", "1", "y = x^2 +x +1",
      "    x0 1 (imaginaer)             -0.500000               0.866025 * i",
      "    x0 2 (imaginaer)             -0.500000              -0.866025 * i");
  EXPECT_EQ(firstDifferingRow(expected, shownRows(session)), "");
}

TEST(DialogueEndToEnd, EchoRows) {
  struct Case {
    std::string typed;
    int echoRow;
    std::string echo;
  };
  const std::vector<Case> cases = {
      {"2\r1\r-3\r2\r", 15, "y = x^2 -3x +2"},
      {"3\r2\r0\r-1\r-5\r", 16, "y = 2x^3 -x -5"},
      {"2\r1\r1\r0\r", 15, "y = x^2 +x"},
      {"4\r1\r0\r0\r0\r-16\r", 17, "y = x^4 -16"},
      {"4\r2\r0\r0\r-1\r6\r", 17, "y = 2x^4 -x +6"},
      {"2\r2.5\r1\r-1\r", 15, "y = 2.5x^2 +x -1"},
      {"2\r0.5\r-0.25\r1E20\r", 15, "y = .5x^2 -.25x +1D+20"},
      {"10\r1\r0\r0\r0\r0\r0\r0\r0\r0\r0\r-1\r", 23, "y = x^10 -1"},
      {"10\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r", 23,
       "y = x^10 +x^9 +x^8 +x^7 +x^6 +x^5 +x^4 +x^3 +x^2 +x +1"},
  };
  for (const Case& c : cases) {
    VtermSession session;
    ASSERT_TRUE(typeAndWait(session, c.typed)) << c.echo;
    EXPECT_EQ(session.rowText(c.echoRow), framed(4, c.echo)) << c.echo;
  }
}

TEST(DialogueEndToEnd, DegreeTenLayout) {
  VtermSession session;
  ASSERT_TRUE(typeAndWait(session, "10\r1\r0\r0\r0\r0\r0\r0\r0\r0\r0\r-1\r"));
  EXPECT_EQ(session.rowText(9), framed(8, "a_10 = 1"));
  EXPECT_EQ(session.rowText(19), framed(8, "a_0 = -1"));
  EXPECT_EQ(session.rowText(22), framed(4, "Das Polynom"));
  EXPECT_EQ(session.rowText(25), framed(4, "... hat die folgenden Nullstellen: "));
  EXPECT_EQ(session.rowText(27), framed(4, kHeadings));
  EXPECT_EQ(session.rowText(28), framed(4, kDashes));
  for (int i = 1; i <= 10; ++i) {
    const std::string row = session.rowText(28 + i);
    EXPECT_EQ(row.substr(9, 4), i < 10 ? "x0 " + std::to_string(i) : "x010") << "root " << i;
  }
  EXPECT_EQ(session.rowText(39), framed(2));
  EXPECT_EQ(session.rowText(40), framed(2));
  EXPECT_EQ(session.rowText(41), framed(4, "Hinweise:"));
  EXPECT_EQ(session.rowText(48), framed(10, kContinuation));
}

TEST(DialogueEndToEnd, RefusedDegreesAndLeadingCoefficients) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("1\r");
  session.type("0\r");
  session.type("-3\r");
  session.type("11\r");
  session.type("2\r0\r0\r0\r1\r0\r-4\r");
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
  session.waitQuiet();
  const std::string refusal = "Falsche Eingabe, hoechster Koeffizent muss > 0 sein";
  EXPECT_EQ(session.rowText(6), framed(4, kDegreePrompt + "2"));
  EXPECT_EQ(session.rowText(9), framed(8, "a_2 = 0"));
  EXPECT_EQ(session.rowText(10), framed(8, refusal));
  EXPECT_EQ(session.rowText(12), framed(8, refusal));
  EXPECT_EQ(session.rowText(14), framed(8, refusal));
  EXPECT_EQ(session.rowText(15), framed(8, "a_2 = 1"));
  EXPECT_EQ(session.rowText(21), framed(4, "y = x^2 -4"));
  EXPECT_EQ(session.rowText(27), framed(4, "    x0 1 (reell)                  2.000000               0.000000 * i"));
}

TEST(DialogueEndToEnd, RejectedEntryWithOverflow) {
  VtermSession session;
  ASSERT_TRUE(typeAndWait(session, "99999\r", "Korrigieren Sie die Eingabe"));
  EXPECT_EQ(session.rowText(8), "\u00dcberlauf" + std::string(71, ' ') + kBlock);
  EXPECT_EQ(session.rowText(9).substr(0, 27), "Korrigieren Sie die Eingabe");
  EXPECT_EQ(session.rowText(10).substr(0, kDegreePrompt.size()), kDegreePrompt);
  EXPECT_EQ(session.cursorRow(), 10);
  EXPECT_EQ(session.cursorColumn(), 48);
}

TEST(DialogueEndToEnd, LongTableKeepsEveryRootAboveTheHints) {
  VtermSession session;
  ASSERT_TRUE(typeAndWait(session, "10\rx\rx\rx\rx\r1\r0\r0\r0\r0\r0\r0\r0\r0\r0\r-1\r"));
  int firstRoot = 0;
  for (int row = 1; row <= 49 && firstRoot == 0; ++row) {
    if (session.rowText(row).find("    x0 1 ") != std::string::npos) firstRoot = row;
  }
  ASSERT_GT(firstRoot, 0);
  for (int i = 1; i <= 10; ++i) {
    const std::string row = session.rowText(firstRoot + i - 1);
    EXPECT_NE(row.find(i < 10 ? "x0 " + std::to_string(i) : "x010"), std::string::npos) << row;
    EXPECT_NE(row.find(" * i"), std::string::npos) << row;
  }
  // The hints follow after one empty row; rows scrolled in at the bottom have no border.
  EXPECT_EQ(session.rowText(firstRoot + 11).substr(1, 12), "  Hinweise: ");
  EXPECT_NE(session.rowText(firstRoot + 18).find(kContinuation), std::string::npos);
}

TEST(DialogueEndToEnd, RootFinderFailureIsReportedBelowTheEcho) {
  VtermSession session;
  // The root -1E600 lies beyond the double range.
  ASSERT_TRUE(typeAndWait(session, "2\r1E-300\r1E300\r0\r", kKeyPrompt));
  EXPECT_EQ(session.rowText(15), framed(4, "y = 1D-300x^2 +1D+300x"));
  EXPECT_TRUE(session.rowText(16).starts_with("\u00dcberlauf in Modul WURZELIX an Adresse ")) << session.rowText(16);
  EXPECT_EQ(session.rowText(17), framed(2));
  EXPECT_EQ(session.rowText(18).substr(0, kKeyPrompt.size()), kKeyPrompt);
  // Keys typed during the short pause before the wait are dropped: press until it ends.
  int status = -1;
  for (int press = 0; press < 20 && status == -1; ++press) {
    session.type("x");
    status = session.waitExit(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(status, 6);  // the error's number
  EXPECT_FALSE(session.altScreen());
}

TEST(DialogueEndToEnd, PipedRunPrintsTheFinishedScreen) {
  const PipedRun run = runPiped("2\n1\n-3\n2\n");
  EXPECT_EQ(run.exitStatus, 0);
  auto trimmed = [](std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
  };
  const auto screen = degreeTwoScreen(
      "1", "-3", "2", "y = x^2 -3x +2",
      "    x0 1 (reell)                  2.000000               0.000000 * i",
      "    x0 2 (reell)                  1.000000               0.000000 * i");
  std::string expected;
  for (const std::string& row : screen) expected += trimmed(row) + "\n";
  EXPECT_EQ(run.output, expected);
}

}  // namespace

namespace {

// While the roots are computed (here slowed down by 1.5 s), the terminal already shows the last
// coefficient's row and the echo, with the cursor hidden; the table follows.
TEST(DialogueEndToEnd, EchoIsShownWhileTheRootsAreComputed) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  SessionOptions options;
  options.extraEnvironment = {std::string("LD_PRELOAD=") + SLOW_FACTOR_SHIM,
                              // a sanitizer's runtime must come first; the shim is not instrumented
                              std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                                  ":verify_asan_link_order=0"};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText("y = x^2 -3x +2"));
  EXPECT_EQ(session.rowText(11), framed(8, "a_0 = 2"));
  EXPECT_EQ(session.rowText(14), framed(4, "Das Polynom"));
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_EQ(session.screenText().find("Nullstellen:"), std::string::npos);
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
  EXPECT_EQ(session.rowText(21), framed(4, "    x0 1 (reell)                  2.000000               0.000000 * i"));
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
}

}  // namespace

// Keys typed while the program starts wait in the terminal's cooked mode, which turns each Enter
// into a line feed. Here a shell holds the start until its own line has come, so that the whole
// polynomial is typed before the program sets raw mode: the pass is that of x^2 - 3x + 2, as
// typed. A line feed typed once the program runs (Ctrl+J) still does nothing.
TEST(TypedAhead, EntersTypedBeforeTheStartAreEnters) {
  for (const std::string enter : {"\r", "\n"}) {
    SessionOptions options;
    options.command = {"/bin/sh", "-c", "read -r go && exec \"$0\"", WURZELIX_BINARY};
    VtermSession session(options);
    session.type("go" + enter + "2" + enter + "1" + enter + "-3" + enter + "2" + enter);
    ASSERT_TRUE(session.waitForText(kContinuation)) << session.screenText();
    const auto expected = degreeTwoScreen(
        "1", "-3", "2", "y = x^2 -3x +2",
        "    x0 1 (reell)                  2.000000               0.000000 * i",
        "    x0 2 (reell)                  1.000000               0.000000 * i");
    EXPECT_EQ(firstDifferingRow(expected, shownRows(session)), "") << "Enter typed as " << int(enter[0]);

    session.type(" ");  // a new pass: Ctrl+J in the degree is no Enter
    ASSERT_TRUE(session.waitForKeyWait());
    session.type("3\n");
    ASSERT_TRUE(session.waitForKeyWait());
    EXPECT_EQ(session.rowText(6), framed(4, kDegreePrompt + "3"));
    EXPECT_EQ(session.rowText(8), framed(2)) << "no coefficient prompt";
    session.type("\r");
    ASSERT_TRUE(session.waitForText("a_3 = "));
    session.signal(SIGTERM);
    EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  }
}

// Without ICRNL the cooked mode keeps Enter a CR: a line feed typed ahead was a Ctrl+J, and does
// nothing: "2", Ctrl+J, "3" is the entry 23.
TEST(TypedAhead, ALineFeedTypedAheadWithoutIcrnlIsCtrlJ) {
  SessionOptions options;
  options.command = {"/bin/sh", "-c", "stty -icrnl && echo mode-set && read -r go && exec \"$0\"", WURZELIX_BINARY};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText("mode-set"));  // keys typed from now on keep their CR
  session.type("go\n2\n3");
  ASSERT_TRUE(session.waitForKeyWait());
  EXPECT_EQ(session.rowText(6), framed(4, kDegreePrompt + "23"));
  EXPECT_EQ(session.screenText().find("a_2 = "), std::string::npos) << session.screenText();
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
}
