// Every way out from outside gives the terminal back: signals at any moment, a stop and continue,
// a closed terminal, a broken pipe.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";

void expectRestored(const VtermSession& session) {
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  EXPECT_EQ(session.lastCursorStyleRequest(), 0);
  // Auto-wrap is on again and no colour is left set.
  const std::string& out = session.output();
  const auto wrapOff = out.rfind("\x1b[?7l");
  const auto wrapOn = out.rfind("\x1b[?7h");
  ASSERT_NE(wrapOn, std::string::npos);
  EXPECT_TRUE(wrapOff == std::string::npos || wrapOn > wrapOff);
}

struct SignalCase {
  int signalNumber;
  const char* name;
};

class ExternalSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ExternalSignal, WhileWaitingForAKeyRestoresAndEndsBySignal) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("12");
  session.waitQuiet();
  session.signal(GetParam().signalNumber);
  const int status = session.waitExit();
  EXPECT_EQ(status, 128 + GetParam().signalNumber) << GetParam().name;
  expectRestored(session);
}

TEST_P(ExternalSignal, WhileDrawingRestores) {
  VtermSession session;
  session.signal(GetParam().signalNumber);  // at once: the program may still be starting or drawing
  const int status = session.waitExit();
  EXPECT_EQ(status, 128 + GetParam().signalNumber) << GetParam().name;
  if (session.output().find("\x1b[?1049h") != std::string::npos) expectRestored(session);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExternalSignal,
                         ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"},
                                           SignalCase{SIGINT, "SIGINT"}, SignalCase{SIGQUIT, "SIGQUIT"}),
                         [](const auto& signalCase) { return std::string(signalCase.param.name); });

TEST(ExternalStop, StopAndContinueGiveTheSameScreenBack) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("34");
  session.waitQuiet();
  const std::string before = session.screenText();
  session.signal(SIGTSTP);
  session.waitQuiet();
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  session.signal(SIGCONT);
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.waitQuiet();
  EXPECT_TRUE(session.altScreen());
  EXPECT_EQ(session.screenText(), before);
  session.type("\x1b");  // Esc clears the entry; the program still answers
  session.waitQuiet();
  session.type("5\r");
  session.waitQuiet();
  EXPECT_NE(session.rowText(6).find("n = 5"), std::string::npos);
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
}

TEST(ClosedTerminal, EndsTheProgram) {
  for (const char* typed : {"", "2\r1\r-3\r2\r"}) {  // in a line, and at the closing question
    VtermSession session;
    ASSERT_TRUE(session.waitForText(kDegreePrompt));
    session.type(typed);
    session.waitQuiet();
    session.closeTerminal();
    EXPECT_NE(session.waitExit(), -1) << "still running after its terminal closed; typed " << typed;
  }
}

TEST(ClosedOutput, BrokenPipeEndsWithoutHanging) {
  int input[2];
  int output[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe(output), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[1]);
    close(output[0]);
    execl(WURZELIX_BINARY, WURZELIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  close(output[0]);  // nobody reads what it writes
  std::string passes;
  for (int i = 0; i < 50; ++i) passes += "2\n1\n-3\n2\n \n";
  signal(SIGPIPE, SIG_IGN);
  [[maybe_unused]] const auto written = write(input[1], passes.data(), passes.size());
  close(input[1]);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 200 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the program kept running with its output closed";
  }
  EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
