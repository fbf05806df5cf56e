// Every way out from outside gives the terminal back: signals at any moment, a stop and continue,
// a closed terminal, a broken pipe.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <string>
#include <thread>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";

// `shapeWasSet`: the program showed its own cursor shape, which the end gives back.
void expectRestored(const VtermSession& session, bool shapeWasSet = true) {
  EXPECT_FALSE(session.altScreen());
  EXPECT_TRUE(session.cursorVisible());
  if (shapeWasSet) {
    EXPECT_EQ(session.lastCursorStyleRequest(), 0);
  }
  // Auto-wrap is on again and no colour is left set.
  const std::string& out = session.output();
  const auto wrapOff = out.rfind("\x1b[?7l");
  const auto wrapOn = out.rfind("\x1b[?7h");
  ASSERT_NE(wrapOn, std::string::npos);
  EXPECT_TRUE(wrapOff == std::string::npos || wrapOn > wrapOff);
  EXPECT_EQ(session.terminalModeChanges(), "");
}

int occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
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
  // A sanitizer's runtime answers these faults itself until the program has taken them over.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  SessionOptions options;
  options.extraEnvironment = {std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                              ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0"};
  VtermSession session(options);
  session.signal(GetParam().signalNumber);  // at once: the program may still be starting or drawing
  const int status = session.waitExit();
  EXPECT_EQ(status, 128 + GetParam().signalNumber) << GetParam().name;
  // The signal may come between the switch to the program's screen and its first cursor shape:
  // a shape it never set it need not give back.
  if (session.output().find("\x1b[?1049h") != std::string::npos) {
    expectRestored(session, session.lastCursorStyleRequest() != -1);
  }
}

// Every signal whose default action ends a process, the faults sent from outside among them.
INSTANTIATE_TEST_SUITE_P(
    Signals, ExternalSignal,
    ::testing::Values(SignalCase{SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, "SIGHUP"}, SignalCase{SIGINT, "SIGINT"},
                      SignalCase{SIGQUIT, "SIGQUIT"}, SignalCase{SIGILL, "SIGILL"}, SignalCase{SIGTRAP, "SIGTRAP"},
                      SignalCase{SIGABRT, "SIGABRT"}, SignalCase{SIGBUS, "SIGBUS"}, SignalCase{SIGFPE, "SIGFPE"},
                      SignalCase{SIGUSR1, "SIGUSR1"}, SignalCase{SIGSEGV, "SIGSEGV"}, SignalCase{SIGUSR2, "SIGUSR2"},
                      SignalCase{SIGALRM, "SIGALRM"}, SignalCase{SIGSTKFLT, "SIGSTKFLT"},
                      SignalCase{SIGXCPU, "SIGXCPU"}, SignalCase{SIGXFSZ, "SIGXFSZ"},
                      SignalCase{SIGVTALRM, "SIGVTALRM"}, SignalCase{SIGPROF, "SIGPROF"},
                      SignalCase{SIGPOLL, "SIGPOLL"}, SignalCase{SIGPWR, "SIGPWR"}, SignalCase{SIGSYS, "SIGSYS"},
                      SignalCase{SIGRTMIN, "SIGRTMIN"}, SignalCase{SIGRTMAX, "SIGRTMAX"}),
    [](const auto& signalCase) { return std::string(signalCase.param.name); });

// A signal taken right after the first frame that sets the cursor's shape has been written, before
// the program has done anything else (a preloaded shim stops it there; the signal is sent while
// it is stopped): the end still gives the terminal its own shape back, and all the rest.
TEST(SignalAfterTheFirstShape, TheEndGivesTheTerminalItsShapeBack) {
  for (const int signalNumber : {SIGTERM, SIGSTKFLT}) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    SessionOptions options;
    options.extraEnvironment = {std::string("LD_PRELOAD=") + WRITE_STOP_SHIM,
                                // a sanitizer's runtime must come first; the shim is not instrumented
                                std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                                    ":verify_asan_link_order=0"};
    VtermSession session(options);
    ASSERT_TRUE(session.waitStopped()) << "the program never set a cursor shape";
    session.signal(signalNumber);
    session.signal(SIGCONT);
    EXPECT_EQ(session.waitExit(), 128 + signalNumber) << signalNumber;
    EXPECT_NE(session.output().find("\x1b[4 q"), std::string::npos) << "the shape was sent";
    expectRestored(session);
  }
}

// The same right after the request for 80 x 50 on a smaller terminal, which grants it: the end
// asks for the size of the start again.
TEST(SignalAfterTheSizeRequest, TheEndAsksForTheSizeOfTheStart) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  SessionOptions options;
  options.rows = 24;
  options.extraEnvironment = {std::string("LD_PRELOAD=") + WRITE_STOP_SHIM, "WURZELIX_STOP_AFTER=\x1b[8;50;80t",
                              std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
                                  ":verify_asan_link_order=0"};
  VtermSession session(options);
  ASSERT_TRUE(session.waitStopped()) << "the program never asked for 80 x 50";
  session.resize(50, 80);  // as a terminal that does what is asked
  session.signal(SIGTERM);
  session.signal(SIGCONT);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  const std::string& out = session.output();
  const auto request = out.find("\x1b[8;50;80t");
  ASSERT_NE(request, std::string::npos);
  EXPECT_NE(out.find("\x1b[8;24;80t", request), std::string::npos) << "the size of the start asked back";
  EXPECT_FALSE(session.altScreen());
  EXPECT_EQ(session.terminalModeChanges(), "");
}

// Faults of the program's own: the terminal is restored once, and the fault ends it at once.
struct FaultCase {
  const char* key;
  int signalNumber;
  const char* name;
};

class RealFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RealFault, RestoresAndEndsByTheFault) {
  SessionOptions options;
  options.command = {FAULT_PROBE_BINARY};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText("bereit"));
  EXPECT_TRUE(session.altScreen());
  session.type(GetParam().key);
  EXPECT_EQ(session.waitExit(), 128 + GetParam().signalNumber) << GetParam().name;
  expectRestored(session, false);
  EXPECT_EQ(occurrences(session.output(), "\x1b[?1049l"), 1) << "restored once";
}

INSTANTIATE_TEST_SUITE_P(Faults, RealFault,
                         ::testing::Values(FaultCase{"s", SIGSEGV, "SegmentationFault"},
                                           FaultCase{"o", SIGSEGV, "StackOverflow"},
                                           FaultCase{"i", SIGILL, "IllegalInstruction"},
                                           FaultCase{"f", SIGFPE, "DivisionByZero"}),
                         [](const auto& faultCase) { return std::string(faultCase.param.name); });

// The program sees a closed output as an error from write, so SIGPIPE from outside changes nothing.
TEST(IgnoredSignal, PipeFromOutsideChangesNothing) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("12");
  session.waitQuiet();
  session.signal(SIGPIPE);
  session.type("3");
  ASSERT_TRUE(session.waitForText(kDegreePrompt + "123"));
  EXPECT_FALSE(session.exited());
  EXPECT_TRUE(session.altScreen());
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  expectRestored(session);
}

// Whoever starts the program with a signal ignored (nohup, a background job) keeps it ignored.
TEST(IgnoredSignal, AHangupIgnoredByTheParentStaysIgnored) {
  SessionOptions options;
  options.command = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", WURZELIX_BINARY};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText(kDegreePrompt)) << session.screenText();
  session.signal(SIGHUP);
  session.type("7");
  ASSERT_TRUE(session.waitForText(kDegreePrompt + "7"));
  EXPECT_FALSE(session.exited());
  session.signal(SIGTERM);
  EXPECT_EQ(session.waitExit(), 128 + SIGTERM);
  expectRestored(session);
}

class ExternalStop : public ::testing::TestWithParam<int> {};

// SIGTSTP as from the keyboard, SIGTTIN and SIGTTOU as for a read or a write from the background.
TEST_P(ExternalStop, StopAndContinueGiveTheSameScreenBack) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("34");
  session.waitQuiet();
  const std::string before = session.screenText();
  session.signal(GetParam());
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

INSTANTIATE_TEST_SUITE_P(Signals, ExternalStop, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const auto& param) { return std::string(sigabbrev_np(param.param)); });

// SIGSTOP from another shell cannot be caught: the program stops as it is, and when it continues it
// sets its modes again and draws the whole screen anew, whatever the terminal showed meanwhile.
TEST(StopFromOutside, SigstopAndContinueRedrawTheWholeScreen) {
  VtermSession session;
  ASSERT_TRUE(session.waitForText(kDegreePrompt));
  session.type("34");
  session.waitQuiet();
  const std::string before = session.screenText();
  session.signal(SIGSTOP);
  session.waitQuiet();
  const std::size_t sentBefore = session.output().size();
  session.signal(SIGCONT);
  session.waitQuiet();
  const std::string redrawn = session.output().substr(sentBefore);
  EXPECT_NE(redrawn.find("\x1b[2J"), std::string::npos) << "the screen is cleared and drawn again";
  EXPECT_NE(redrawn.find("Wurzelix"), std::string::npos);
  EXPECT_EQ(session.screenText(), before);
  session.type("5");  // the keys still reach the entry
  session.waitQuiet();
  EXPECT_NE(session.rowText(6).find("n = 345"), std::string::npos) << session.rowText(6);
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

// The system call the program's thread is in, as /proc shows it (its number), -1 when running.
long systemCallOf(pid_t pid) {
  std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/syscall").c_str(), "r");
  if (file == nullptr) return -1;
  long number = -1;
  if (std::fscanf(file, "%ld", &number) != 1) number = -1;
  std::fclose(file);
  return number;
}

// A signal that comes while the normal end gives the terminal back waits for that restore, then
// ends the program from the modes it found; the restore runs once and whole. The terminal's output
// is stopped (as XOFF stops it), so the end is held inside the write of its restore bytes when the
// signal comes; then the output flows again.
TEST(SignalDuringTheNormalEnd, WaitsForTheRestore) {
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
    VtermSession session;
    ASSERT_TRUE(session.waitForText(kDegreePrompt));
    session.type("2\r1\r-3\r2\r");
    ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
    ASSERT_TRUE(session.waitForKeyWait());
    // The program's own end of the terminal, opened anew through its descriptor.
    const int terminal = open(("/proc/" + std::to_string(session.pid()) + "/fd/1").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(tcflow(terminal, TCOOFF), 0);
    session.type("\x1b");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (systemCallOf(session.pid()) != SYS_write && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(systemCallOf(session.pid()), SYS_write) << "the end does not write";
    session.signal(signalNumber);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // time for a handler to run, if it could
    ASSERT_EQ(tcflow(terminal, TCOON), 0);
    close(terminal);
    const int status = session.waitExit();
    EXPECT_TRUE(status == 0 || status == 128 + signalNumber) << status;
    expectRestored(session, false);
    EXPECT_EQ(occurrences(session.output(), "\x1b[?1049l"), 1) << "one restore";
  }
}

// Signals at random points of the normal end, after the Esc that ends the program: the terminal
// is always given back, once. The points are drawn from a fixed seed; the Esc is taken after its
// 25 ms of silence, so the end lies some 25 to 40 ms after it.
TEST(SignalDuringTheNormalEnd, AtRandomPointsAlwaysRestores) {
  std::mt19937 random(24);
  const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
  for (int run = 0; run < 12; ++run) {
    VtermSession session;
    ASSERT_TRUE(session.waitForText(kDegreePrompt));
    session.type("2\r1\r-3\r2\r");
    ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe"));
    ASSERT_TRUE(session.waitForKeyWait());
    const int signalNumber = signals[random() % 4];
    const auto delay = std::chrono::microseconds(20000 + random() % 20000);
    session.type("\x1b");
    std::this_thread::sleep_for(delay);
    session.signal(signalNumber);
    const int status = session.waitExit();
    EXPECT_TRUE(status == 0 || status == 128 + signalNumber) << status;
    expectRestored(session, false);
    EXPECT_EQ(occurrences(session.output(), "\x1b[?1049l"), 1) << "one restore";
  }
}

}  // namespace
