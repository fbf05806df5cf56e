// The same binary with standard input and output pipes: no escape sequence, the screen as text each
// time the program waits for the one key, every end of input ends it without hanging, and the exit
// status tells a good run from a failed one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kInputPastEnd = "Eingabe nach Dateiende in Modul WURZELIX an Adresse ";
const std::string kOverflowReport = "\u00dcberlauf in Modul WURZELIX an Adresse ";
const std::string kReportEnd = " in Modul WURZELIX an Adresse ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

struct PipedCase {
  const char* name;
  const char* input;
  int screens;           // screens of 50 rows written
  std::string ending;    // the report or "*Unterbrochen*" that ends the run; empty for none
  int exitStatus;
};

void PrintTo(const PipedCase& piped, std::ostream* out) { *out << piped.name; }

class PipedInput : public ::testing::TestWithParam<PipedCase> {};

TEST_P(PipedInput, EndsWithItsStatusAndWritesWholeScreens) {
  const PipedCase& piped = GetParam();
  const PipedRun run = runPiped(piped.input);
  ASSERT_FALSE(run.timedOut) << "the program hangs at the end of input";
  EXPECT_EQ(run.exitStatus, piped.exitStatus) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no escape sequence in a pipe";
  // A report stands on the screen and, after it, once on standard error as the program's line;
  // standard output holds only the screens.
  if (piped.ending.find(kReportEnd) != std::string::npos) {
    const std::size_t report = run.output.find(piped.ending);
    ASSERT_NE(report, std::string::npos) << run.output;
    const std::string shown = run.output.substr(report, piped.ending.size() + 9);  // with SSSS:OOOO
    EXPECT_EQ(run.errors, "wurzelix: " + shown + "\n");
  } else {
    EXPECT_EQ(run.errors, "");
  }

  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_FALSE(run.output.empty());
  EXPECT_EQ(run.output.back(), '\n');
  std::string frameTop;
  for (int i = 0; i < 3; ++i) frameTop += kBlock;
  frameTop += " Wurzelix ";
  int screens = 0;
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.ends_with(" ")) << "trailing blanks in: " << line;
    if (line.starts_with(frameTop)) ++screens;
  }
  EXPECT_EQ(screens, piped.screens) << run.output;
  // Each screen is 50 lines: the report of a failure is part of the screen it ends.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(50 * piped.screens)) << run.output;
  if (piped.ending.empty()) {
    EXPECT_EQ(run.output.find(kReportEnd), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("*Unterbrochen*"), std::string::npos) << run.output;
  } else {
    EXPECT_EQ(occurrences(run.output, piped.ending), 1) << run.output;
  }
  EXPECT_EQ(run.output.find(kKeyPrompt), std::string::npos) << "no key prompt when the input is a pipe";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PipedInput,
    ::testing::Values(
        // The key wait ends at the end of input as Esc does: a good run, status 0.
        PipedCase{"OnePass", "2\n1\n-3\n2\n", 1, "", 0},
        PipedCase{"CarriageReturnsAsEnter", "2\r1\r-3\r2\r", 1, "", 0},
        PipedCase{"EscAtTheQuestion", "2\n1\n-3\n2\n\x1b", 1, "", 0},
        PipedCase{"AnyKeyStartsAnotherPass", "2\n1\n-3\n2\nx2\n1\n-3\n2\n", 2, "", 0},
        // The end of input while a line is read is error 62: the screen once more, with the report.
        PipedCase{"EmptyInput", "", 1, kInputPastEnd, 62},
        PipedCase{"EndAtALineStart", "2\n1\n", 1, kInputPastEnd, 62},
        PipedCase{"EndInTheMiddleOfALine", "2\n1\n-", 1, kInputPastEnd, 62},
        PipedCase{"EndInTheSecondPass", "2\n1\n-3\n2\nx3\n", 2, kInputPastEnd, 62},
        // 1E-300x^2 + 1E300x has the root -1E600, beyond the double range: error 6.
        PipedCase{"RootBeyondTheDoubleRange", "2\n1E-300\n1E300\n0\n", 1, kOverflowReport, 6},
        PipedCase{"OverflowInTheSecondPass", "2\n1\n-3\n2\nx2\n1E-300\n1E300\n0\n\x1b", 2, kOverflowReport, 6},
        // A Ctrl+C byte in a line interrupts: 130, as a shell reports an interrupted program.
        PipedCase{"CtrlCInALine", "2\n1\n-3\x03\n2\n", 1, "*Unterbrochen*", 130},
        // A typed number out of range is asked for again, not fatal.
        PipedCase{"OverflowingEntryIsAskedAgain", "99999\n2\n1\n-3\n2\n", 1, "", 0}),
    [](const auto& piped) { return std::string(piped.param.name); });

// A TAB in a piped line is the Tab key: blanks up to the next entry position that is a multiple
// of 8. Other control bytes are still characters of the entry.
TEST(PipedTab, ReadsAsTheTabKey) {
  struct Case {
    const char* name;
    std::string input;
    int row;             // 1-based row of the screen that shows the entry
    std::string shown;   // that row after the left border
    std::string echo;    // the echo row after the left border, empty when the run has none
  };
  const std::string tenOnes = "1\n0\n0\n0\n0\n0\n0\n0\n0\n0\n-1\n";
  const std::vector<Case> cases = {
      {"after the number", "2\t\n1\n-3\n2\n", 6, "  Gib die Ordnung des Polynoms ein (2...10): n = 2", "  y = x^2 -3x +2"},
      {"a coefficient followed by a tab", "2\n1\t\n-3\n2\n", 9, "      a_2 = 1", "  y = x^2 -3x +2"},
      // 1, seven blanks up to position 8, then 0: blanks inside a number are skipped, so 10
      {"inside a number", "1\t0\n" + tenOnes, 6, "  Gib die Ordnung des Polynoms ein (2...10): n = 1       0",
       "  y = x^10 -1"},
      {"before the number and twice", "2\n\t1\n\t\t-3\n2\n", 10,
       "      a_1 =                 -3", "  y = x^2 -3x +2"},
      {"from position 3", "2\n1\n-3\n2.5\t\n", 11, "      a_0 = 2.5", "  y = x^2 -3x +2.5"},
  };
  for (const Case& c : cases) {
    const PipedRun run = runPiped(c.input);
    EXPECT_EQ(run.exitStatus, 0) << c.name << "\n" << run.output;
    EXPECT_EQ(run.output.find("Korrigieren Sie die Eingabe"), std::string::npos) << c.name << "\n" << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_GE(lines.size(), 50u) << c.name << "\n" << run.output;
    const std::string& row = lines[static_cast<std::size_t>(c.row - 1)];
    ASSERT_TRUE(row.starts_with(kBlock)) << c.name << ": " << row;
    std::string afterBorder = row.substr(kBlock.size());
    afterBorder.resize(c.shown.size() + 1, ' ');
    EXPECT_EQ(afterBorder, c.shown + " ") << c.name;  // the blanks of the tab end the entry
    EXPECT_NE(run.output.find(kBlock + c.echo + " "), std::string::npos) << c.name << "\n" << run.output;
  }

  // A control byte other than TAB stays a character of the entry, which is then bad text.
  const PipedRun other = runPiped("2\x01\n2\n1\n-3\n2\n");
  EXPECT_EQ(other.exitStatus, 0);
  EXPECT_NE(other.output.find("n = 2\u263a"), std::string::npos) << other.output;
  EXPECT_EQ(occurrences(other.output, "Korrigieren Sie die Eingabe"), 1) << other.output;
}

TEST(PipedOutput, TheFinishedScreenHasTheFrameAndBothRoots) {
  const PipedRun run = runPiped("2\n1\n-3\n2\n");
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_EQ(lines.size(), 50u) << run.output;
  std::string bottom;
  for (int i = 0; i < 80; ++i) bottom += kBlock;
  EXPECT_EQ(lines[49], bottom);
  for (std::size_t row = 1; row < 49; ++row) {
    EXPECT_TRUE(lines[row].starts_with(kBlock)) << "row " << row + 1 << ": " << lines[row];
    EXPECT_TRUE(lines[row].ends_with(kBlock)) << "row " << row + 1 << ": " << lines[row];
  }
  EXPECT_EQ(occurrences(run.output, "(reell)"), 2);
  EXPECT_EQ(occurrences(run.output, "2.000000"), 1);
  EXPECT_EQ(occurrences(run.output, "1.000000"), 1);
  EXPECT_NE(lines[47].find(" Neue Polynom-Eingabe___[Beliebige Taste] .... Beenden___[Esc] "), std::string::npos);
}

// Multiple roots as a user types them, through the real binary: every table row shows the exact
// root, each "(reell)" with imaginary part 0.
TEST(PipedRoots, MultipleRootsShowTheirExactRows) {
  struct RootsCase {
    const char* input;
    const char* value;  // the real part every row shows
  };
  const RootsCase cases[] = {
      {"3\n1\n-3\n3\n-1\n", "1.000000"},           // (x - 1)^3
      {"3\n1\n-0.3\n0.03\n-0.001\n", "0.100000"},  // (x - 0.1)^3
      {"8\n.5\n-8\n56\n-224\n560\n-896\n896\n-512\n128\n", "2.000000"},  // 0.5 (x - 2)^8
  };
  for (const RootsCase& c : cases) {
    const PipedRun run = runPiped(c.input);
    ASSERT_FALSE(run.timedOut);
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_GE(lines.size(), 50u);
    int rows = 0;
    for (const std::string& line : lines) {
      if (line.find(" x0 ") == std::string::npos) continue;
      ++rows;
      EXPECT_NE(line.find(std::string(" (reell) ")), std::string::npos) << c.input << line;
      EXPECT_NE(line.find(std::string(c.value) + "               0.000000 * i"), std::string::npos)
          << c.input << line;
    }
    EXPECT_EQ(rows, c.input[0] - '0') << c.input;
  }
}

// (x - 1)^4 + 1E-16 typed with its constant as 1.0000000000000001: the double of that entry is 1,
// which would make 1 a fourfold root, but the roots are those of the polynomial as typed, 1E-4 from
// 1 at 45 degrees.
TEST(PipedRoots, TheRootsAreThoseOfTheDigitsTyped) {
  const PipedRun run = runPiped("4\n1\n-4\n6\n-4\n1.0000000000000001\n");
  ASSERT_FALSE(run.timedOut);
  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_GE(lines.size(), 50u);
  const char* expected[] = {
      "x0 1 (imaginaer)              0.999929               0.000071 * i",
      "x0 2 (imaginaer)              0.999929              -0.000071 * i",
      "x0 3 (imaginaer)              1.000071               0.000071 * i",
      "x0 4 (imaginaer)              1.000071              -0.000071 * i",
  };
  for (int i = 0; i < 4; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(22 + i)];  // rows 23 to 26
    EXPECT_NE(line.find(expected[i]), std::string::npos) << line;
  }
}

// What a user tries first, typed through a pipe: a decimal comma is asked for again and the point
// then taken; a cubic whose factor never settles still shows its three roots.
TEST(PipedRoots, FirstTriesShowTheirRows) {
  struct FirstTry {
    const char* input;
    int corrections;  // "Korrigieren Sie die Eingabe" shown
    const char* echo;
    std::vector<std::string> rows;
  };
  const FirstTry cases[] = {
      {"2\n1,5\n1.5\n-3\n2\n", 1, "y = 1.5x^2 -3x +2",
       {"x0 1 (imaginaer)              1.000000               0.577350 * i",
        "x0 2 (imaginaer)              1.000000              -0.577350 * i"}},
      {"3\n1\n0\n-1\n1\n", 0, "y = x^3 -x +1",
       {"x0 1 (imaginaer)              0.662359               0.562280 * i",
        "x0 2 (imaginaer)              0.662359              -0.562280 * i",
        "x0 3 (reell)                 -1.324718               0.000000 * i"}},
  };
  for (const FirstTry& c : cases) {
    const PipedRun run = runPiped(c.input);
    ASSERT_FALSE(run.timedOut) << c.input;
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(occurrences(run.output, "Korrigieren Sie die Eingabe"), c.corrections) << run.output;
    EXPECT_EQ(occurrences(run.output, c.echo), 1) << run.output;
    for (const std::string& row : c.rows) EXPECT_EQ(occurrences(run.output, row), 1) << row << "\n" << run.output;
  }
}

}  // namespace
