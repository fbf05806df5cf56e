// Whole passes on the virtual screen: typed keys in, the rows and colours of the screen out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pass.h"
#include "key_input.h"
#include "screen_model.h"
#include "screen_rows.h"
#include "virtual_screen.h"

namespace {


const std::string kTitle = " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ";
const std::string kContinuation = " Neue Polynom-Eingabe___[Beliebige Taste] .... Beenden___[Esc] ";
const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kHeadings = "    Nullstellen              Realteil               Imaginaerteil";
const std::string kDashes = "   -----------------     -----------------       --------------------";
const std::vector<std::string> kHints = {
    "Hinweise:",
    "  - Wenn der Imaginaerteil 0 ist, handelt es sich um eine reelle",
    "    Nullstelle, bei der der Funktionsgraph die x-Achse schneidet oder",
    "    beruehrt",
    "  - Bei mehrfachen reellen Nullstellen bildet die x-Achse eine Tangente",
    "    des Graphen (z.B. beruehrt der Graph die x-Achse ohne sie zu schneiden)",
};

std::uint8_t attributeAt(int row, int column) {
  return consoleState().cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)].attribute;
}

// A row inside the frame as the virtual screen holds it: `content` starts at `column`.
std::string framedRow(int column, const std::string& content = "") {
  return framed(column, content, std::string(1, kBlockCode));
}

// A pass's screen: the frame with its title, and `rows` (row number -> content) written into it.
std::vector<std::string> frameWith(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> screen(kRows, framedRow(1));
  screen.front() = std::string(3, kBlockCode) + kTitle + std::string(10, kBlockCode);
  screen.back() = std::string(kColumns, kBlockCode);
  for (const auto& [row, content] : rows) screen[static_cast<std::size_t>(row - 1)] = content;
  return screen;
}

using Rows = std::vector<std::pair<int, std::string>>;

// A row whose left border the plain output of a message has overwritten with `content`.
std::string fromColumnOne(const std::string& content) {
  return content + std::string(kColumns - 1 - content.size(), ' ') + kBlockCode;
}

// The rows of a pass of degree `degree` that are the same in every such pass: the heading, the
// degree and the coefficients' heading, the hints at row 41 and the question at row 48.
Rows passRows(const std::string& degree) {
  Rows rows{{3, framedRow(4, "Nullstellenberechnung fuer das Polynom")},
            {4, framedRow(6, "y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0")},
            {6, framedRow(4, kDegreePrompt + degree)},
            {8, framedRow(4, "Gib die Koeffizienten a_" + degree + " bis a_0 ein")},
            {48, framedRow(10, kContinuation)}};
  for (std::size_t i = 0; i < kHints.size(); ++i) rows.emplace_back(41 + static_cast<int>(i), framedRow(4, kHints[i]));
  return rows;
}

// Coefficient rows "a_k = entry" from `row` on, one for each entry, highest power first.
void addEntries(Rows& rows, int row, const std::vector<std::string>& entries) {
  int power = static_cast<int>(entries.size()) - 1;
  for (const std::string& entry : entries) {
    rows.emplace_back(row++, framedRow(8, "a_" + std::to_string(power--) + " = " + entry));
  }
}

// The echo `echo` at `echoRow` under "Das Polynom", then the table of `roots` (each from the root's
// name on, as the table row shows it).
void addTable(Rows& rows, int echoRow, const std::string& echo, const std::vector<std::string>& roots) {
  rows.emplace_back(echoRow - 1, framedRow(4, "Das Polynom"));
  rows.emplace_back(echoRow, framedRow(4, echo));
  rows.emplace_back(echoRow + 2, framedRow(4, "... hat die folgenden Nullstellen: "));
  rows.emplace_back(echoRow + 4, framedRow(4, kHeadings));
  rows.emplace_back(echoRow + 5, framedRow(4, kDashes));
  int row = echoRow + 6;
  for (const std::string& root : roots) rows.emplace_back(row++, framedRow(8, root));
}

void typeText(const std::string& text) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  scriptKeys(keys);
}

class PassTest : public ::testing::Test {
 protected:
  void SetUp() override { resetConsole(); }

  // Runs the program on `typed` keys; the scripted input ends with an Esc at the question.
  void run(const std::string& typed) {
    typeText(typed);
    runProgram();
  }

  // The whole screen against the frame with `rows` (row number -> content) written into it;
  // names the first row that differs.
  static void expectScreen(const Rows& rows) {
    const std::vector<std::string> shown = screenRows();
    const std::string difference = firstDifferingRow(frameWith(rows), shown);
    EXPECT_TRUE(difference.empty()) << difference;
  }
};

TEST_F(PassTest, QuadraticWithTwoRealRoots) {
  run("2\r1\r-3\r2\r");
  expectScreen({
      {3, framedRow(4, "Nullstellenberechnung fuer das Polynom")},
      {4, framedRow(6, "y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0")},
      {5, framedRow(1, "")},
      {6, framedRow(4, kDegreePrompt + "2")},
      {7, framedRow(1, "")},
      {8, framedRow(4, "Gib die Koeffizienten a_2 bis a_0 ein")},
      {9, framedRow(8, "a_2 = 1")},
      {10, framedRow(8, "a_1 = -3")},
      {11, framedRow(8, "a_0 = 2")},
      {12, framedRow(1, "")},
      {13, framedRow(1, "")},
      {14, framedRow(4, "Das Polynom")},
      {15, framedRow(4, "y = x^2 -3x +2")},
      {16, framedRow(1, "")},
      {17, framedRow(4, "... hat die folgenden Nullstellen: ")},
      {18, framedRow(1, "")},
      {19, framedRow(4, kHeadings)},
      {20, framedRow(4, kDashes)},
      {21, framedRow(4, "    x0 1 (reell)                  2.000000               0.000000 * i")},
      {22, framedRow(4, "    x0 2 (reell)                  1.000000               0.000000 * i")},
      {23, framedRow(1, "")},
      {40, framedRow(1, "")},
      {41, framedRow(4, kHints[0])},
      {42, framedRow(4, kHints[1])},
      {43, framedRow(4, kHints[2])},
      {44, framedRow(4, kHints[3])},
      {45, framedRow(4, kHints[4])},
      {46, framedRow(4, kHints[5])},
      {47, framedRow(1, "")},
      {48, framedRow(10, kContinuation)},
      {49, framedRow(1, "")},
      {50, std::string(kColumns, kBlockCode)},
  });
  const std::string colours =
      firstDifferingRow(degreeTwoPassColours({"1", "-3", "2"}, "y = x^2 -3x +2"), screenColours());
  EXPECT_TRUE(colours.empty()) << colours;
  // After Esc: colours 7 on 0, cursor at column 20 of row 49.
  EXPECT_EQ(consoleState().attribute, 0x07);
  EXPECT_EQ(consoleState().row, 49);
  EXPECT_EQ(consoleState().column, 20);
}

TEST_F(PassTest, QuadraticWithAComplexPair) {
  run("2\r1\r1\r1\r");
  Rows rows = passRows("2");
  addEntries(rows, 9, {"1", "1", "1"});
  addTable(rows, 15, "y = x^2 +x +1",
           {"x0 1 (imaginaer)             -0.500000               0.866025 * i",
            "x0 2 (imaginaer)             -0.500000              -0.866025 * i"});
  expectScreen(rows);
}

TEST_F(PassTest, FrameAndTitle) {
  run("2\r1\r-3\r2\r");
  for (int column = 1; column <= kColumns; ++column) {
    const bool title = column >= 4 && column <= 70;
    ASSERT_EQ(attributeAt(1, column), title ? 0x4F : 0x74) << "column " << column;
  }
  EXPECT_EQ(rowText(1).substr(0, 3), std::string(3, kBlockCode));
  EXPECT_EQ(rowText(1).substr(3, 10), " Wurzelix ");
  EXPECT_EQ(rowText(1).substr(70), std::string(10, kBlockCode));
  EXPECT_EQ(rowText(1)[69], ' ');  // the credit's closing blank
  EXPECT_EQ(attributeAt(30, 1), 0x74);
  EXPECT_EQ(attributeAt(30, 80), 0x74);
}

TEST_F(PassTest, EchoRows) {
  struct Case {
    std::string typed;  // degree and coefficients, highest power first
    std::string echo;
  };
  const std::vector<Case> cases = {
      {"3\r2\r0\r-1\r-5\r", "y = 2x^3 -x -5"},
      {"2\r1\r1\r0\r", "y = x^2 +x"},
      {"4\r1\r0\r0\r0\r-16\r", "y = x^4 -16"},
      {"4\r2\r0\r0\r-1\r6\r", "y = 2x^4 -x +6"},
      {"2\r2.5\r1\r-1\r", "y = 2.5x^2 +x -1"},
      {"2\r0.5\r-0.25\r1E20\r", "y = .5x^2 -.25x +1D+20"},
      {"2\r3\r0\r0\r", "y = 3x^2"},
      {"2\r-1\r-1\r1\r", "y = -x^2 -x +1"},
      {"3\r1\r0\r0\r-1\r", "y = x^3 -1"},
  };
  for (const Case& c : cases) {
    SetUp();
    run(c.typed);
    const int degree = c.typed[0] - '0';
    EXPECT_EQ(rowText(13 + degree), framedRow(4, c.echo)) << c.typed;
  }
}

TEST_F(PassTest, DegreeTenLayout) {
  std::string typed = "10\r1\r";
  for (int k = 0; k < 9; ++k) typed += "0\r";
  typed += "-1\r";
  run(typed);
  Rows rows = passRows("10");
  addEntries(rows, 9, {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "-1"});
  addTable(rows, 23, "y = x^10 -1",
           {"x0 1 (reell)                  1.000000               0.000000 * i",
            "x0 2 (reell)                 -1.000000               0.000000 * i",
            "x0 3 (imaginaer)             -0.809017               0.587785 * i",
            "x0 4 (imaginaer)             -0.809017              -0.587785 * i",
            "x0 5 (imaginaer)             -0.309017               0.951057 * i",
            "x0 6 (imaginaer)             -0.309017              -0.951057 * i",
            "x0 7 (imaginaer)              0.309017               0.951057 * i",
            "x0 8 (imaginaer)              0.309017              -0.951057 * i",
            "x0 9 (imaginaer)              0.809017               0.587785 * i",
            "x010 (imaginaer)              0.809017              -0.587785 * i"});
  expectScreen(rows);  // rows 39 and 40 stay empty above the hints
  for (int i = 1; i <= 10; ++i) {
    const std::string row = rowText(28 + i);
    EXPECT_EQ(row.substr(7, 4), i < 10 ? "x0 " + std::to_string(i) : "x010") << "root " << i;
    EXPECT_EQ(row.substr(68, 4), " * i") << "root " << i;
  }
}

TEST_F(PassTest, DegreeOutOfRangeAsksAgainInPlace) {
  run("11\r1\r0\r-2\r2\r1\r0\r-1\r");
  Rows rows = passRows("2");  // each refused degree is overwritten on row 6
  addEntries(rows, 9, {"1", "0", "-1"});
  addTable(rows, 15, "y = x^2 -1",
           {"x0 1 (reell)                  1.000000               0.000000 * i",
            "x0 2 (reell)                 -1.000000               0.000000 * i"});
  expectScreen(rows);
}

TEST_F(PassTest, ZeroLeadingCoefficientThreeTimes) {
  run("2\r0\r\r0\r1\r0\r-4\r");
  const std::string refusal = "Falsche Eingabe, hoechster Koeffizent muss > 0 sein";
  Rows rows = passRows("2");
  rows.insert(rows.end(), {{9, framedRow(8, "a_2 = 0")},
                           {10, framedRow(8, refusal)},
                           {11, framedRow(8, "a_2 = ")},
                           {12, framedRow(8, refusal)},
                           {13, framedRow(8, "a_2 = 0")},
                           {14, framedRow(8, refusal)}});
  addEntries(rows, 15, {"1", "0", "-4"});
  addTable(rows, 21, "y = x^2 -4",
           {"x0 1 (reell)                  2.000000               0.000000 * i",
            "x0 2 (reell)                 -2.000000               0.000000 * i"});
  expectScreen(rows);
}

TEST_F(PassTest, RejectedEntryWithOverflowMovesTheRest) {
  run("2\r1E400\r1\r-3\r2\r");
  Rows rows = passRows("2");
  rows.insert(rows.end(), {{9, framedRow(8, "a_2 = 1E400")},
                           {10, framedRow(1)},
                           {11, fromColumnOne("\x9a" "berlauf")},
                           {12, fromColumnOne("Korrigieren Sie die Eingabe")},
                           {13, fromColumnOne("1")},
                           {14, framedRow(8, "a_1 = -3")},
                           {15, framedRow(8, "a_0 = 2")}});
  addTable(rows, 19, "y = x^2 -3x +2",
           {"x0 1 (reell)                  2.000000               0.000000 * i",
            "x0 2 (reell)                  1.000000               0.000000 * i"});
  expectScreen(rows);
}

// Degree 10 with four rejected entries would put the last roots under the hints at row 41; they
// follow the table instead, and every root stays readable.
TEST_F(PassTest, HintsFollowALongTable) {
  std::string typed = "10\rx\rx\rx\rx\r1\r";
  for (int k = 0; k < 9; ++k) typed += "0\r";
  typed += "-1\r";
  run(typed);
  int firstRoot = 0;
  for (int row = 1; row <= 49; ++row) {
    if (rowText(row).substr(3, 9) == "    x0 1 ") firstRoot = row;
  }
  ASSERT_GT(firstRoot, 0);
  for (int i = 1; i <= 10; ++i) {
    const std::string row = rowText(firstRoot + i - 1);
    EXPECT_EQ(row.substr(7, 4), i < 10 ? "x0 " + std::to_string(i) : "x010") << "root " << i;
    EXPECT_EQ(row.substr(68, 4), " * i") << "root " << i;
  }
  // Rows scrolled in at the bottom have no border; compare inside it.
  auto inside = [](int row) { return rowText(row).substr(1, 78); };
  const int last = firstRoot + 9;
  EXPECT_EQ(inside(last + 1), framedRow(1, "").substr(1, 78));
  EXPECT_EQ(inside(last + 2), framedRow(4, kHints[0]).substr(1, 78));
  EXPECT_EQ(inside(last + 7), framedRow(4, kHints[5]).substr(1, 78));
  EXPECT_EQ(inside(last + 8), framedRow(1, "").substr(1, 78));
  EXPECT_EQ(inside(last + 9), framedRow(10, kContinuation).substr(1, 78));
}

// x^6 + x^5 leads the iteration into a zero denominator; the pass still shows every root.
TEST_F(PassTest, MultipleRootAtZeroShowsItsRoots) {
  run("6\r1\r1\r0\r0\r0\r0\r0\r");
  Rows rows = passRows("6");
  addEntries(rows, 9, {"1", "1", "0", "0", "0", "0", "0"});
  addTable(rows, 19, "y = x^6 +x^5",
           {"x0 1 (reell)                  0.000000               0.000000 * i",
            "x0 2 (reell)                  0.000000               0.000000 * i",
            "x0 3 (reell)                  0.000000               0.000000 * i",
            "x0 4 (reell)                  0.000000               0.000000 * i",
            "x0 5 (reell)                  0.000000               0.000000 * i",
            "x0 6 (reell)                 -1.000000               0.000000 * i"});
  expectScreen(rows);
}

// x^2 + q has the roots +-sqrt(q) i: an imaginary part of 1E-8 or less is classified real, though
// the row still shows it, and only a larger one imaginary.
TEST_F(PassTest, ClassificationBoundIsTenTimesEpsilon) {
  struct Case {
    std::string constant;
    std::string classification;
  };
  for (const Case& c : {Case{"1E-16", "(reell)     "}, Case{"9.999999E-17", "(reell)     "},
                        Case{"1.0000001E-16", "(imaginaer) "}, Case{"1", "(imaginaer) "}}) {
    SetUp();
    run("2\r1\r0\r" + c.constant + "\r");
    EXPECT_EQ(rowText(21).substr(12, 12), c.classification) << "x^2 + " << c.constant;
    EXPECT_EQ(rowText(22).substr(12, 12), c.classification) << "x^2 + " << c.constant;
  }
}

TEST_F(PassTest, RootFinderFailureReportsBelowTheEcho) {
  typeText("2\r1E-300\r1E300\r0\r");  // the root -1E600 lies beyond the double range
  try {
    runProgram();
    FAIL() << "no run-time error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number, kOverflow);
    endAfterRunError(error);
  }
  EXPECT_EQ(rowText(15), framedRow(4, "y = 1D-300x^2 +1D+300x"));
  const std::string report = rowText(16).substr(0, 38);
  EXPECT_EQ(report, "\x9a" "berlauf in Modul WURZELIX an Adresse ");
}

TEST_F(PassTest, AnyKeyStartsANewPassOnAFreshScreen) {
  run("2\r1\r-3\r2\r 3\r1\r0\r0\r-8\r");
  Rows rows = passRows("3");
  addEntries(rows, 9, {"1", "0", "0", "-8"});  // the first pass had a_0 = 2 on row 11
  addTable(rows, 16, "y = x^3 -8",
           {"x0 1 (imaginaer)             -1.000000               1.732051 * i",
            "x0 2 (imaginaer)             -1.000000              -1.732051 * i",
            "x0 3 (reell)                  2.000000               0.000000 * i"});
  expectScreen(rows);
}

TEST_F(PassTest, FunctionKeyLineLeftOnIsSwitchedOffByTheNextPass) {
  std::vector<Key> keys;
  for (const char c : std::string("2\r1\r-3\r")) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  keys.push_back(characterKey(20));  // Ctrl+T while the last coefficient is typed
  for (const char c : std::string("2\r ")) keys.push_back(characterKey(static_cast<std::uint8_t>(c)));
  scriptKeys(keys);
  int error = 0;
  try {
    runProgram();
  } catch (const RunError& raised) {
    error = raised.number;
  }
  // The second pass draws its frame and then meets the end of the scripted input at the degree.
  EXPECT_EQ(error, kInputPastEnd);
  EXPECT_FALSE(consoleState().functionKeyLine);
  EXPECT_EQ(rowText(50), std::string(kColumns, kBlockCode));
  EXPECT_EQ(rowText(6).substr(3, kDegreePrompt.size()), kDegreePrompt);
}

}  // namespace
