// The pty harness itself, on small shell programs whose output is known exactly.
#include <signal.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include "vterm_session.h"

namespace {

// Runs short /bin/sh scripts through the pty harness and checks what the harness reports against
// output known byte by byte. `shell` wraps a script as the session's command; each test then waits
// for a marker text, looks at cells, cursor, modes or exit status, and types to let the script go
// on. A closing `read x` holds a script at a known point while its screen is examined. The later
// tests use `runPiped`, which feeds input through a pipe instead of a terminal, and the row
// comparison helper.
SessionOptions shell(const std::string& script) {
  SessionOptions options;
  options.command = {"/bin/sh", "-c", script};
  return options;
}

TEST(Harness, ColoursComeBackAsPcNumbers) {
  // 31 red on 47 grey; bold 34 is bright blue on an 8-colour terminal; 94 on 41 is light blue on red.
  VtermSession session(shell(R"(printf '\033[31;47mA\033[1;34mB\033[0m\033[94;41mC\033[0mD'; read x)"));
  ASSERT_TRUE(session.waitForText("ABCD"));
  const ScreenCellView a = session.cell(1, 1);
  EXPECT_EQ(a.text, "A");
  // ANSI and PC numbering swap red and blue: SGR 31 is ANSI colour 1 but PC colour 4.
  EXPECT_EQ(a.foreground, 4);
  EXPECT_EQ(a.background, 7);
  const ScreenCellView b = session.cell(1, 2);
  EXPECT_TRUE(b.bold);
  // Bold adds 8 to PC blue: 1 + 8 = 9. The grey background stays because `1;34` doesn't touch it.
  EXPECT_EQ(b.foreground, 9);
  EXPECT_EQ(b.background, 7);
  const ScreenCellView c = session.cell(1, 3);
  EXPECT_FALSE(c.bold);
  EXPECT_EQ(c.foreground, 9);
  EXPECT_EQ(c.background, 4);
  const ScreenCellView d = session.cell(1, 4);
  // After `\033[0m` both colours are the terminal's defaults, reported as -1 rather than as a
  // palette number.
  EXPECT_EQ(d.foreground, -1);
  EXPECT_EQ(d.background, -1);
  EXPECT_EQ(session.cell(1, 5).text, " ");
}

TEST(Harness, BlinkAndUtf8Glyphs) {
  // The octal bytes are the UTF-8 forms of U+2588 and U+00DC; blink is switched off between them,
  // so it must be kept per cell.
  VtermSession session(shell(R"(printf '\033[5m\342\226\210\033[25m\303\234'; read x)"));
  ASSERT_TRUE(session.waitForText("█Ü"));
  EXPECT_TRUE(session.cell(1, 1).blink);
  EXPECT_EQ(session.cell(1, 1).text, "█");
  EXPECT_FALSE(session.cell(1, 2).blink);
  EXPECT_EQ(session.cell(1, 2).text, "Ü");
}

TEST(Harness, TerminalModesAndTheirRestore) {
  VtermSession session(shell(
      R"(printf '\033[?1049h\033[?25l\033[4 q\007\033[10;20Hready'; read x; )"
      R"(printf '\033[?1049l\033[?25h\033[0 q'; exit 3)"));
  ASSERT_TRUE(session.waitForText("ready"));
  EXPECT_TRUE(session.altScreen());
  EXPECT_FALSE(session.cursorVisible());
  EXPECT_EQ(session.cursorShape(), SeenCursorShape::Underline);
  EXPECT_EQ(session.lastCursorStyleRequest(), 4);
  EXPECT_EQ(session.bellCount(), 1);
  EXPECT_EQ(session.cursorRow(), 10);
  // The five letters of "ready" start at column 20, so the cursor ends at 20 + 5 = 25.
  EXPECT_EQ(session.cursorColumn(), 25);
  session.type("x\r");
  EXPECT_EQ(session.waitExit(), 3);
  EXPECT_TRUE(session.exited());
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.lastCursorStyleRequest(), 0);
  EXPECT_EQ(session.screenText().find("ready"), std::string::npos);  // the main screen is back
}

TEST(Harness, TerminalModesAreComparedWithTheStart) {
  VtermSession changed(shell("stty raw -echo; exit 0"));
  EXPECT_EQ(changed.waitExit(), 0);
  // The script exits with the terminal still raw, and the difference must be readable after the
  // program has ended.
  EXPECT_NE(changed.terminalModeChanges(), "");
  VtermSession restored(shell(R"(saved=$(stty -g); stty raw -echo; stty "$saved"; exit 0)"));
  EXPECT_EQ(restored.waitExit(), 0);
  EXPECT_EQ(restored.terminalModeChanges(), "");
}

TEST(Harness, WaitUntilSeesAConditionOnTheScreen) {
  VtermSession session(shell(R"(printf 'one'; read x; printf '\033[H\033[2Jtwo'; read x)"));
  ASSERT_TRUE(session.waitForText("one"));
  session.type("\r");
  EXPECT_TRUE(session.waitUntil([](const VtermSession& s) { return s.screenText().find("one") == std::string::npos; }))
      << session.screenText();
  // The script now sits in its second `read x`, so the condition can't come true and the short
  // timeout must yield false.
  EXPECT_FALSE(session.waitUntil([](const VtermSession& s) { return s.exited(); }, std::chrono::milliseconds(100)));
}

TEST(Harness, TypeUntilExitRepeatsTheKeysUntilTheProgramEnds) {
  // The first two lines are read and ignored, as keys typed during a pause would be.
  VtermSession session(shell("printf ready; read a; read b; read c; exit 7"));
  ASSERT_TRUE(session.waitForText("ready"));
  // One Enter satisfies only `read a`; the exit status 7 is reached only if the key is sent again
  // for `b` and `c`.
  EXPECT_EQ(session.typeUntilExit("\r"), 7);
  EXPECT_EQ(session.typeUntilExit("\r"), 7);  // already ended: nothing is typed
}

TEST(Harness, EnvironmentIsCleanWithTheGivenTerm) {
  // Set in the test process itself, to show that its variables aren't handed on to the program.
  setenv("HARNESS_LEAK", "leaked", 1);
  SessionOptions options =
      shell(R"(printf '%s|%s|%s|%s|\n' "$TERM" "$LANG" "${CUSTOM-unset}" "${HARNESS_LEAK-unset}")");
  options.term = "linux";
  options.extraEnvironment = {"CUSTOM=yes"};
  VtermSession session(options);
  EXPECT_EQ(session.waitExit(), 0);
  unsetenv("HARNESS_LEAK");
  // The printed text is 24 characters long, so the 26 compared include two blanks behind it.
  EXPECT_EQ(session.rowText(1).substr(0, 26), "linux|C.UTF-8|yes|unset|  ");
}

TEST(Harness, ResizeReachesTheProgram) {
  VtermSession session(shell("stty size; read x; stty size; read x"));
  ASSERT_TRUE(session.waitForText("50 80"));
  // Must come before the Enter, which releases the second `stty size`.
  session.resize(24, 80);
  EXPECT_EQ(session.rows(), 24);
  session.type("\r");
  EXPECT_TRUE(session.waitForText("24 80")) << session.screenText();
}

TEST(Harness, SignalEndsTheProgram) {
  // `exec` puts sleep in the shell's place, so the process started by the session is the one the
  // signal ends.
  VtermSession session(shell("printf started; exec sleep 100"));
  ASSERT_TRUE(session.waitForText("started"));
  session.waitQuiet();
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
}

TEST(Harness, WaitsGiveUpAtTheirTimeout) {
  VtermSession session(shell("printf started; exec sleep 100"));
  EXPECT_FALSE(session.waitForText("never", std::chrono::milliseconds(200)));
  // -1 means the wait ran out; it can't be mistaken for an exit status, which is never negative.
  EXPECT_EQ(session.waitExit(std::chrono::milliseconds(100)), -1);
  EXPECT_FALSE(session.exited());
}  // the destructor kills it

TEST(Harness, LongOutputIsReadToTheEnd) {
  VtermSession session(shell("seq 1 20000"));
  EXPECT_EQ(session.waitExit(), 0);
  // The newline after the last number moves the cursor to row 50, leaving 20000 on row 49.
  EXPECT_EQ(session.rowText(49).substr(0, 5), "20000");
  // This line has long scrolled off the screen, so it's sought in the raw output, where the
  // terminal has turned `\n` into `\r\n`.
  EXPECT_NE(session.output().find("\n12345\r\n"), std::string::npos);
}

TEST(Harness, PipedRunPassesInputAndOutput) {
  // cat ends only at end of input, so the run must close the pipe once the text is written.
  const PipedRun run = runPiped("line one\nline two\n", std::chrono::seconds(10), {"/bin/cat"});
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.output, "line one\nline two\n");
}

TEST(Harness, PipedRunKeepsStandardErrorApartAndHasNoTerminal) {
  // "noterminal" is printed only if standard input is no terminal and /dev/tty can't be opened
  // either. The subshell confines the failed redirection, which could otherwise end the script
  // before `exit 4`.
  const PipedRun run = runPiped("", std::chrono::seconds(10),
                                {"/bin/sh", "-c", "echo out; echo err >&2; test -t 0 || (: </dev/tty) 2>/dev/null "
                                                  "|| echo noterminal; exit 4"});
  EXPECT_EQ(run.exitStatus, 4);
  EXPECT_EQ(run.output, "out\nnoterminal\n");
  EXPECT_EQ(run.errors, "err\n");
}

TEST(Harness, PipedRunSurvivesAProgramThatReadsNothing) {
  // One MiB is more than a pipe holds by default, so the program ends with input still unwritten;
  // neither a blocked write nor SIGPIPE may stop the test.
  const PipedRun run = runPiped(std::string(1 << 20, 'x'), std::chrono::seconds(10), {"/bin/true"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_FALSE(run.timedOut);
}

TEST(Harness, PipedRunKillsAHangingProgram) {
  const PipedRun run = runPiped("", std::chrono::milliseconds(300), {"/bin/sleep", "100"});
  EXPECT_TRUE(run.timedOut);
  EXPECT_EQ(run.exitStatus, -1);
}

TEST(Harness, FirstDifferingRowNamesTheRow) {
  EXPECT_EQ(firstDifferingRow({"a", "b"}, {"a", "b"}), "");
  EXPECT_EQ(firstDifferingRow({"a", "b", "c"}, {"a", "x", "c"}), "row 2 differs:\n expected: b\n actual:   x");
  // A row present in only one list counts as a difference, with "(no row)" standing in on the
  // shorter side.
  EXPECT_EQ(firstDifferingRow({"a"}, {"a", "b"}), "row 2 differs:\n expected: (no row)\n actual:   b");
}

}  // namespace
