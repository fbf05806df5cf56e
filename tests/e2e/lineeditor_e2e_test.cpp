// The line editor as typed on a real terminal: the keys' escape sequences at the degree prompt,
// the cursor shapes, the bell, Ctrl+T, Ctrl+C, rejected entries, and lines from a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
constexpr int kDegreeRow = 6;
constexpr int kEntryColumn = 4 + 47;  // behind the prompt

// Sequences an xterm sends.
const std::string kLeft = "\x1b[D";
const std::string kRight = "\x1b[C";
const std::string kLeftApplication = "\x1bOD";
const std::string kHome = "\x1b[H";
const std::string kEnd = "\x1b[F";
const std::string kHomeVt = "\x1b[1~";
const std::string kEndVt = "\x1b[4~";
const std::string kCtrlLeft = "\x1b[1;5D";
const std::string kCtrlRight = "\x1b[1;5C";
const std::string kInsert = "\x1b[2~";
const std::string kDelete = "\x1b[3~";
const std::string kBackspace = "\x7f";
const std::string kUp = "\x1b[A";
// What a terminal may send that is no key: replies to colour and mode queries, a graphics reply,
// mouse reports, a cursor position report, device attributes.
const std::string kColourReply = "\x1b]11;rgb:0000/0000/0000\x1b\\";
const std::string kTitleReplyBel = "\x1b]l Titel\a";
const std::string kModeReply = "\x1bP1$r0m\x1b\\";
const std::string kGraphicsReply = "\x1b_Gi=31;OK\x1b\\";
const std::string kX10Mouse = "\x1b[M !!";
const std::string kSgrMouse = "\x1b[<0;12;5M\x1b[<0;12;5m";
const std::string kCursorReport = "\x1b[12;40R";
const std::string kDeviceAttributes = "\x1b[?62;22c";

// The degree row with `entry` behind the prompt, as the frame shows it.
std::string degreeRow(const std::string& entry) {
  const std::string content = kDegreePrompt + entry;
  return kBlock + "  " + content + std::string(76 - content.size(), ' ') + kBlock;
}

// Types `keys` at the degree prompt and waits until the screen has settled.
void typeAtPrompt(VtermSession& session, const std::string& keys) {
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type(keys);
  session.waitQuiet();
}

TEST(LineEditorEndToEnd, EditingKeysAtTheDegreePrompt) {
  struct Case {
    const char* name;
    std::string keys;
    std::string entry;
    int position;
  };
  const std::vector<Case> cases = {
      {"typing", "123", "123", 3},
      {"Left and overwrite", "123" + kLeft + kLeft + "9", "193", 2},
      {"Left in application mode", "123" + kLeftApplication + "9", "129", 3},
      {"Right over the entry and past its end", "12" + kLeft + kLeft + kRight + kRight + kRight, "12 ", 3},
      {"Home", "123" + kHome + "9", "923", 1},
      {"End", "123" + kHome + kEnd + "4", "1234", 4},
      {"Home and End, VT form", "123" + kHomeVt + "8" + kEndVt + "9", "8239", 4},
      {"Ctrl+Left", "12 34" + kCtrlLeft + "9", "12 94", 4},
      {"Ctrl+Left twice", "12 34" + kCtrlLeft + kCtrlLeft, "12 34", 0},
      {"Ctrl+Right", "12 34" + kHome + kCtrlRight, "12 34", 3},
      {"Insert", "1234" + kHome + kRight + kInsert + "9", "19234", 2},
      {"Delete", "1234" + kHome + kDelete + kDelete, "34", 0},
      {"Delete at the end", "1234" + kDelete, "1234", 4},
      {"Backspace", "1234" + kBackspace, "123", 3},
      {"Backspace at the start", "1234" + kHome + kBackspace, "234", 0},
      {"Esc alone", "1234" + std::string("\x1b"), "", 0},
      {"a colour reply mid-entry", "4" + kColourReply + "2", "42", 2},
      {"an OSC reply ended by BEL", "4" + kTitleReplyBel + "2", "42", 2},
      {"a mode reply", "4" + kModeReply + "2", "42", 2},
      {"a graphics reply", "4" + kGraphicsReply + "2", "42", 2},
      {"mouse reports", "4" + kX10Mouse + kSgrMouse + "2", "42", 2},
      {"a cursor report and device attributes", "4" + kCursorReport + kDeviceAttributes + "2", "42", 2},
      {"Esc behind a reply still clears", "4" + kColourReply + std::string("\x1b"), "", 0},
  };
  for (const Case& c : cases) {
    VtermSession session;
    typeAtPrompt(session, c.keys);
    if (c.keys.back() == '\x1b') {
      // a lone Esc is the key only after a short quiet time
      ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return s.cursorColumn() == kEntryColumn; }))
          << c.name;
    }
    EXPECT_EQ(session.rowText(kDegreeRow), degreeRow(c.entry)) << c.name;
    EXPECT_EQ(session.cursorRow(), kDegreeRow) << c.name;
    EXPECT_EQ(session.cursorColumn(), kEntryColumn + c.position) << c.name;
    EXPECT_TRUE(session.cursorVisible()) << c.name;
  }
}

TEST(LineEditorEndToEnd, InsertModeShowsTheBlockCursor) {
  VtermSession session;
  typeAtPrompt(session, "12");
  EXPECT_EQ(session.cursorShape(), SeenCursorShape::Underline);
  session.type(kInsert);
  session.waitQuiet();
  EXPECT_EQ(session.cursorShape(), SeenCursorShape::Block);
  EXPECT_EQ(session.lastCursorStyleRequest(), 2);
  session.type(kLeft);  // a movement switches insert mode off
  session.waitQuiet();
  EXPECT_EQ(session.cursorShape(), SeenCursorShape::Underline);
}

TEST(LineEditorEndToEnd, BellForKeysWithoutAnActionAndAFullEntry) {
  VtermSession session;
  typeAtPrompt(session, kUp);
  EXPECT_EQ(session.bellCount(), 1);
  session.type(std::string(255, '1'));
  session.waitQuiet();
  EXPECT_EQ(session.bellCount(), 1);
  session.type("1");
  session.waitQuiet();
  EXPECT_EQ(session.bellCount(), 2);
  // 255 characters from column 51 of row 6 end at column 65 of row 9
  EXPECT_EQ(session.cursorRow(), 9);
  EXPECT_EQ(session.cursorColumn(), 66);
}

// A paste far past the end of an entry fills it and rings the bell, but not once per character.
TEST(LineEditorEndToEnd, ALongPasteFillsTheEntryWithAFewBells) {
  VtermSession session;
  typeAtPrompt(session, std::string(10000, '1'));
  // 255 characters from column 51 of row 6 end at column 65 of row 9
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) { return s.cursorRow() == 9 && s.cursorColumn() == 66; }))
      << session.screenText();
  session.waitQuiet();
  const std::string firstRow = session.rowText(kDegreeRow);
  std::string entry = firstRow.substr(firstRow.find(kDegreePrompt) + kDegreePrompt.size());
  for (int row = kDegreeRow + 1; row <= kDegreeRow + 4; ++row) entry += session.rowText(row);
  EXPECT_EQ(std::count(entry.begin(), entry.end(), '1'), 255) << session.screenText();
  EXPECT_GE(session.bellCount(), 1);
  // One bell for each read of typed-ahead keys at most: the paste comes in a few reads.
  EXPECT_LE(session.bellCount(), 40);
  const std::string& out = session.output();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), session.bellCount());
}

// At the closing question a reply that starts with ESC is not the Esc key.
TEST(LineEditorEndToEnd, TerminalRepliesAtTheClosingQuestionEndNothing) {
  VtermSession session;
  typeAtPrompt(session, "2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
  session.type(kColourReply + kModeReply + kX10Mouse + kCursorReport + kDeviceAttributes);
  session.waitQuiet(std::chrono::milliseconds(300));
  EXPECT_FALSE(session.exited());
  EXPECT_TRUE(session.screenText().find("Neue Polynom-Eingabe") != std::string::npos) << session.screenText();
  session.type("x");  // any key: a new pass
  ASSERT_TRUE(session.waitUntil([](const VtermSession& s) {
    return s.rowText(kDegreeRow) == degreeRow("");
  })) << session.screenText();
  session.type("\x1b");
  session.waitQuiet();
  EXPECT_FALSE(session.exited());
}

// Strings that once spilled into keys: an OSC 52 of 100,000 bytes, one of 5,000 ended by BEL, a
// lone ST (once the Esc key, which ends the program here), 8-bit C1 strings and reports as bytes.
// None is a key at the closing question, and Esc after them still ends the program.
TEST(LineEditorEndToEnd, LongStringsAndLoneStAtTheClosingQuestionEndNothing) {
  VtermSession session;
  typeAtPrompt(session, "2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
  const std::string strings = "\x1b]52;c;" + std::string(100000, 'Q') + "\x1b\\" + "\x1b]0;" +
                              std::string(5000, 't') + "\a" + "\x1b\\" + "\x9D" "0;Titel\x9C" + "\x9B" "12;40R" +
                              "\x9F" "Gi=1;OK" "\x9C";
  session.type(strings);
  ASSERT_TRUE(session.waitForKeyWait());
  EXPECT_FALSE(session.exited());
  EXPECT_NE(session.screenText().find("Neue Polynom-Eingabe"), std::string::npos) << session.screenText();
  EXPECT_EQ(session.screenText().find("QQQ"), std::string::npos) << session.screenText();
  session.type("\x1b");
  EXPECT_EQ(session.waitExit(), 0);
}

// The same strings inside an entry leave the keys around them as typed.
TEST(LineEditorEndToEnd, LongStringsInsideAnEntryTypeNothing) {
  VtermSession session;
  typeAtPrompt(session, "4\x1b]52;c;" + std::string(100000, 'Q') + "\a" + "\x1b\\" + "\x9B" "12;40R" + "2");
  ASSERT_TRUE(session.waitForKeyWait());
  EXPECT_EQ(session.rowText(kDegreeRow), degreeRow("42"));
}

TEST(LineEditorEndToEnd, CtrlTShowsTheFunctionKeyLineAndHidesItAgain) {
  VtermSession session;
  typeAtPrompt(session, "1\x14");
  std::string numbers;
  for (int field = 1; field <= 9; ++field) numbers += std::to_string(field) + std::string(7, ' ');
  numbers += "10" + std::string(6, ' ');
  EXPECT_EQ(session.rowText(50), numbers);
  EXPECT_EQ(session.cursorRow(), kDegreeRow);
  EXPECT_EQ(session.cursorColumn(), kEntryColumn + 1);
  session.type("\x14");
  session.waitQuiet();
  EXPECT_EQ(session.rowText(50), std::string(80, ' '));
}

TEST(LineEditorEndToEnd, CtrlCEndsBehindTheLastCharacterWithTheKeyPrompt) {
  VtermSession session;
  typeAtPrompt(session, "12" + kHome);
  session.type("\x03");
  ASSERT_TRUE(session.waitForText(kKeyPrompt));
  session.waitQuiet();
  EXPECT_TRUE(session.rowText(kDegreeRow).starts_with(kBlock + "  " + kDegreePrompt + "12*Unterbrochen*"))
      << session.rowText(kDegreeRow);
  EXPECT_TRUE(session.rowText(kDegreeRow + 1).starts_with(kKeyPrompt)) << session.rowText(kDegreeRow + 1);
  EXPECT_EQ(session.typeUntilExit("x"), 130);  // as a shell reports an interrupted program
  EXPECT_FALSE(session.altScreen());
}

TEST(LineEditorEndToEnd, RejectedEntriesAreAskedForAgain) {
  struct Case {
    std::string entry;
    std::string message;  // before "Korrigieren Sie die Eingabe"; empty for bad text
  };
  for (const Case& c : {Case{"7abc", ""}, Case{"1,5", ""}, Case{"5.0%", "Unvertr\u00e4gliche Datentypen"},
                        Case{"99999", "\u00dcberlauf"}}) {
    VtermSession session;
    typeAtPrompt(session, c.entry + "\r");
    ASSERT_TRUE(session.waitForText("Korrigieren Sie die Eingabe")) << c.entry;
    session.waitQuiet();
    const int shift = c.message.empty() ? 0 : 1;
    EXPECT_EQ(session.rowText(kDegreeRow), degreeRow(c.entry)) << c.entry;
    EXPECT_EQ(session.rowText(kDegreeRow + 1), kBlock + std::string(78, ' ') + kBlock) << c.entry;
    if (shift) {
      EXPECT_EQ(session.rowText(8), c.message + std::string(79 - (c.message == "\u00dcberlauf" ? 8 : 25), ' ') + kBlock)
          << c.entry;
    }
    EXPECT_TRUE(session.rowText(8 + shift).starts_with("Korrigieren Sie die Eingabe")) << c.entry;
    EXPECT_TRUE(session.rowText(9 + shift).starts_with(kDegreePrompt)) << c.entry;
    EXPECT_EQ(session.cursorRow(), 9 + shift) << c.entry;
    EXPECT_EQ(session.cursorColumn(), 48) << c.entry;
    // the second answer is taken
    session.type("2\r");
    ASSERT_TRUE(session.waitForText("Gib die Koeffizienten a_2 bis a_0 ein")) << c.entry;
  }
}

TEST(LineEditorEndToEnd, PipeEndingInsideALineReportsError62WithoutTheKeyPrompt) {
  struct Case {
    std::string input;
    std::string shown;  // the last entry on the screen
  };
  // the end inside a line, on an empty line, and after CR LF line ends (the CR is not shown)
  for (const Case& c : {Case{"2\n1\n-3", "a_1 = -3 "}, Case{"2\n1\n-3\n", "a_0 = "},
                        Case{"2\r\n1\r\n", "a_2 = 1 "}}) {
    const PipedRun run = runPiped(c.input);
    EXPECT_EQ(run.exitStatus, 62) << c.input;
    EXPECT_NE(run.output.find("Eingabe nach Dateiende in Modul WURZELIX an Adresse "), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Beliebige Taste"), std::string::npos) << c.input;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
  }
}

TEST(LineEditorEndToEnd, PipeLinesAreTakenAsTyped) {
  // CR LF is one line end, also before the question, which then meets the end of input as Esc
  const PipedRun crlf = runPiped("2\r\n1\r\n-3\r\n2\r\n");
  EXPECT_EQ(crlf.exitStatus, 0);
  EXPECT_EQ(crlf.output.find("Eingabe nach Dateiende"), std::string::npos) << crlf.output;
  EXPECT_NE(crlf.output.find("y = x^2 -3x +2"), std::string::npos) << crlf.output;
  EXPECT_EQ(crlf.output.find("\u266a"), std::string::npos) << crlf.output;  // no CR glyph shown

  // CR LF line ends, a Ctrl+C byte ending the program, characters beyond 255 dropped
  const PipedRun interrupted = runPiped("2\r\n1\r\n12\x03" "4\n");
  EXPECT_EQ(interrupted.exitStatus, 130);
  EXPECT_NE(interrupted.output.find("a_1 = 12*Unterbrochen*"), std::string::npos) << interrupted.output;
  EXPECT_EQ(interrupted.output.find("Beliebige Taste"), std::string::npos);

  const PipedRun longLine = runPiped("2\n" + std::string(300, '1') + "\n");
  EXPECT_EQ(longLine.exitStatus, 62);  // the input ends at the prompt for a_1
  // The entry from column 14 of row 9 runs on to column 28 of row 12: 255 ones, then a_1 asked for.
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = longLine.output.find('\n', from)) != std::string::npos; from = end + 1) {
    lines.push_back(longLine.output.substr(from, end - from));
  }
  ASSERT_GE(lines.size(), 13u) << longLine.output;
  std::size_t ones = 0;
  for (int row = 9; row <= 12; ++row) {
    for (const char c : lines[static_cast<std::size_t>(row - 1)]) ones += c == '1' ? 1 : 0;
  }
  EXPECT_EQ(ones, 255u) << longLine.output;
  EXPECT_NE(lines[12].find("a_1 = "), std::string::npos) << longLine.output;
}

}  // namespace
