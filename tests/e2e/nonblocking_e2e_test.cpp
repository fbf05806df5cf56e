// Descriptors handed over non-blocking, as some parents leave them: input that comes late is no end,
// and a reader that stalls loses no screen, on a terminal and in pipes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "vterm_session.h"

namespace {

using std::chrono::milliseconds;

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kKeyPrompt = "Beliebige Taste zum Fortsetzen dr\u00fccken";
const std::string kQuestion = "Neue Polynom-Eingabe";

// Nothing reads the terminal meanwhile: the program's output fills the terminal's buffer.
void stallReading(milliseconds duration) { std::this_thread::sleep_for(duration); }

bool nonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The top row of every screen a pipe gets.
std::string frameTop() {
  std::string top;
  for (int i = 0; i < 3; ++i) top += kBlock;
  return top + " Wurzelix ";
}

TEST(NonBlockingTerminal, AStalledReaderDuringPassesAndResizesLosesNothing) {
  const std::string lastPass = "2\r1\r-5\r6\r";
  // What one pass shows on an ordinary terminal.
  std::string expected;
  {
    VtermSession reference;
    ASSERT_TRUE(reference.waitForText(kDegreePrompt));
    reference.type(lastPass);
    ASSERT_TRUE(reference.waitForText(kQuestion));
    reference.waitQuiet();
    expected = reference.screenText();
  }

  SessionOptions options;
  options.nonBlocking = true;
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  std::string passes;
  for (int i = 0; i < 30; ++i) passes += "2\r1\r-3\r2\rx";
  session.type(passes + lastPass);
  // Every resize draws the whole screen again; the program writes far more than the terminal holds.
  for (int i = 0; i < 30; ++i) {
    session.resize(i % 2 == 0 ? 51 : 50, 80);
    stallReading(milliseconds(50));
  }
  session.resize(50, 80);
  ASSERT_TRUE(session.waitUntil([&](const VtermSession& s) { return s.screenText() == expected; },
                                std::chrono::seconds(20)))
      << session.screenText();
  session.waitQuiet();
  EXPECT_EQ(session.screenText(), expected);

  // The closing texts of an interruption, then the terminal as it was.
  session.type("x");
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("12\x03");
  ASSERT_TRUE(session.waitForText(kKeyPrompt)) << session.screenText();
  EXPECT_NE(session.screenText().find(kDegreePrompt + "12*Unterbrochen*"), std::string::npos) << session.screenText();
  EXPECT_EQ(session.typeUntilExit(" "), 130);  // the status of an interrupted program
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.terminalModeChanges(), "");
}

// The program with pipes for standard input and output, in a session of its own.
struct PipedProgram {
  pid_t pid = -1;
  int input = -1;        // the test writes here
  int output = -1;       // and reads here
  int programInput = -1;  // a copy of the program's own standard input, to read its flags afterwards
  int programOutput = -1;
};

PipedProgram startPiped(bool nonBlockingInput, bool nonBlockingOutput) {
  PipedProgram program;
  int toProgram[2];
  int fromProgram[2];
  if (pipe2(toProgram, O_CLOEXEC) != 0 || pipe2(fromProgram, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return program;
  }
  if (nonBlockingInput) fcntl(toProgram[0], F_SETFL, fcntl(toProgram[0], F_GETFL) | O_NONBLOCK);
  if (nonBlockingOutput) fcntl(fromProgram[1], F_SETFL, fcntl(fromProgram[1], F_GETFL) | O_NONBLOCK);
  program.pid = fork();
  if (program.pid == 0) {
    setsid();
    dup2(toProgram[0], STDIN_FILENO);
    dup2(fromProgram[1], STDOUT_FILENO);
    execl(WURZELIX_BINARY, WURZELIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  program.input = toProgram[1];
  program.output = fromProgram[0];
  program.programInput = toProgram[0];
  program.programOutput = fromProgram[1];
  return program;
}

// Reads what the program writes until it has ended; `pauseAfterFirst` stalls the reader once the
// first bytes have come. Returns the exit status, or -1 when it is still running at the timeout.
int readUntilEnd(PipedProgram& program, std::string& text, milliseconds pauseAfterFirst = milliseconds(0)) {
  fcntl(program.output, F_SETFL, fcntl(program.output, F_GETFL) | O_NONBLOCK);  // the test's own end
  char buffer[65536];
  bool paused = false;
  bool ended = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Whether it had ended is asked before the last read, so that nothing written is left behind.
    ended = ended || waitpid(program.pid, &status, WNOHANG) == program.pid;
    pollfd slot{program.output, POLLIN, 0};
    poll(&slot, 1, ended ? 0 : 20);
    bool got = false;
    for (ssize_t n; (n = read(program.output, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(n));
      got = true;
    }
    if (got && !paused && pauseAfterFirst.count() > 0) {
      paused = true;
      std::this_thread::sleep_for(pauseAfterFirst);
    }
    if (ended && !got) break;
  }
  close(program.output);
  program.output = -1;
  if (program.input >= 0) close(program.input);
  program.input = -1;
  if (!ended) {
    kill(program.pid, SIGKILL);
    waitpid(program.pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(NonBlockingPipe, InputThatComesLateIsNoEnd) {
  PipedProgram program = startPiped(true, false);
  ASSERT_GT(program.pid, 0);
  close(program.programOutput);
  std::this_thread::sleep_for(milliseconds(300));  // the program finds its input empty meanwhile
  const std::string input = "2\n1\n-3\n2\n";
  ASSERT_EQ(write(program.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(program.input);
  program.input = -1;
  std::string output;
  EXPECT_EQ(readUntilEnd(program, output), 0);
  EXPECT_EQ(output.find("Eingabe nach Dateiende"), std::string::npos) << output;
  EXPECT_EQ(count(output, frameTop()), 1) << output;
  EXPECT_EQ(count(output, "(reell)"), 2) << output;
  EXPECT_NE(output.find("y = x^2 -3x +2"), std::string::npos) << output;
  // The flag stays as the program found it: it belongs to the parent's open pipe too.
  EXPECT_TRUE(nonBlocking(program.programInput));
  close(program.programInput);
}

TEST(NonBlockingPipe, ASlowReaderGetsEveryScreen) {
  PipedProgram program = startPiped(false, true);
  ASSERT_GT(program.pid, 0);
  close(program.programInput);
  constexpr int kPasses = 20;
  std::string input;
  for (int i = 0; i < kPasses; ++i) input += "2\n1\n-3\n2\nx";
  input.pop_back();  // the end of input answers the last question
  ASSERT_EQ(write(program.input, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(program.input);
  program.input = -1;
  // 20 screens are more than a pipe holds; the reader pauses longer than a second once they come.
  std::string output;
  EXPECT_EQ(readUntilEnd(program, output, milliseconds(1500)), 0);
  EXPECT_EQ(count(output, frameTop()), kPasses);
  EXPECT_EQ(count(output, "(reell)"), 2 * kPasses);
  EXPECT_EQ(count(output, "\n"), 50 * kPasses);
  EXPECT_EQ(output.find("Eingabe nach Dateiende"), std::string::npos);
  EXPECT_TRUE(nonBlocking(program.programOutput));
  close(program.programOutput);
}

}  // namespace
