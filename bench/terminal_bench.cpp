// The terminal output of the real program on a pseudo-terminal, against an ncurses program that
// draws the same first screen, measured in the same run: bytes for the first frame, for one typed
// character and for a new pass; instructions from exec to the complete first screen and for loading
// the exact stage after it (callgrind); wall time from exec to the complete first screen; peak
// memory; and the answer time of a process's first pass against its later passes, with the
// libraries in the page cache and, where the page cache may be dropped (root), without them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#ifdef WURZELIX_NCURSES_PEER
#include <clocale>
#include <curses.h>
#endif

#include "pass.h"
#include "terminal_parts.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Goals, and what ncurses needed for the same screens on the machine where they were set.
constexpr double kGoalFirstFrame = 1760;
constexpr double kGoalTypedCharacter = 35;
constexpr double kGoalUnchangedPass = 74;
constexpr double kGoalInstructions = 3e6;
// After a whole pass, with the exact stage (FLINT, Arb, GMP, MPFR, NTL) loaded.
constexpr double kGoalRssKiB = 8192;

struct Child {
  int master = -1;
  pid_t pid = -1;
};

Child spawn(const std::vector<std::string>& argv, const std::string& term) {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  Child child;
  child.pid = forkpty(&child.master, nullptr, nullptr, &size);
  if (child.pid < 0) {
    std::perror("forkpty");
    std::exit(1);
  }
  if (child.pid == 0) {
    setenv("TERM", term.c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

// Reads until no byte came for `quiet` after the first one; returns what came.
std::string readUntilQuiet(const Child& child, milliseconds quiet, milliseconds timeout = milliseconds(20000)) {
  std::string got;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    const auto wait = got.empty() ? std::chrono::duration_cast<milliseconds>(deadline - now) : quiet;
    pollfd p{child.master, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(wait.count()));
    if (ready <= 0) {
      if (ready < 0 && errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void type(const Child& child, std::string_view bytes) {
  if (write(child.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
}

// Ends the child with SIGTERM; its peak resident memory in KiB.
long finish(Child& child) {
  kill(child.pid, SIGTERM);
  readUntilQuiet(child, milliseconds(100), milliseconds(2000));
  int status = 0;
  rusage usage{};
  wait4(child.pid, &status, 0, &usage);
  close(child.master);
  return usage.ru_maxrss;
}

struct Figures {
  std::size_t firstFrame = 0;
  std::size_t typedCharacter = 0;
  std::size_t newPass = 0;
  long rssKiB = 0;
};

const milliseconds kQuiet(300);

// The program: first frame (up to the degree prompt), the degree typed, a whole pass, a new pass.
Figures measureProgram(const std::string& term) {
  Child child = spawn({WURZELIX_BINARY}, term);
  Figures f;
  f.firstFrame = readUntilQuiet(child, kQuiet).size();
  type(child, "2");
  f.typedCharacter = readUntilQuiet(child, kQuiet).size();
  type(child, "\r1\r-3\r2\r");
  readUntilQuiet(child, kQuiet);
  type(child, "x");
  f.newPass = readUntilQuiet(child, kQuiet).size();
  f.rssKiB = finish(child);
  return f;
}

// Reads until `text` has come, or the timeout; true when it came.
bool readUntilText(const Child& child, std::string_view text, milliseconds timeout = milliseconds(20000)) {
  std::string got;
  const auto deadline = Clock::now() + timeout;
  while (got.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{child.master, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) return false;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Milliseconds from the Enter of the last coefficient of x^2 - 3x + 2 until the closing question
// stands on the terminal; the degree and the other coefficients typed and shown before.
std::optional<double> answerMs(const Child& child) {
  type(child, "2\r1\r-3\r2");
  if (!readUntilText(child, "a_0 = 2")) return std::nullopt;  // the last key shown
  const auto start = Clock::now();
  type(child, "\r");
  if (!readUntilText(child, "[Esc]")) return std::nullopt;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Drops the page cache, so that the next process reads its libraries from the disk; false where it
// may not (not root, or a container that refuses it).
bool dropPageCache() {
  sync();
  std::FILE* control = std::fopen("/proc/sys/vm/drop_caches", "w");
  if (control == nullptr) return false;
  const bool written = std::fputs("3\n", control) >= 0;
  return std::fclose(control) == 0 && written;
}

struct AnswerTimes {
  std::vector<double> first;
  std::vector<double> later;
  int failed = 0;
};

// `processes` runs of the program: each the first pass, then `laterPasses` passes after it, the
// first and later passes of one process measured in turn.
AnswerTimes measureAnswers(int processes, int laterPasses, bool cold) {
  AnswerTimes times;
  for (int p = 0; p < processes; ++p) {
    if (cold && !dropPageCache()) break;
    Child child = spawn({WURZELIX_BINARY}, "xterm-256color");
    readUntilQuiet(child, milliseconds(100));
    if (const auto ms = answerMs(child)) {
      times.first.push_back(*ms);
    } else {
      ++times.failed;
    }
    for (int k = 0; k < laterPasses; ++k) {
      type(child, "x");
      readUntilQuiet(child, milliseconds(60));
      if (const auto ms = answerMs(child)) {
        times.later.push_back(*ms);
      } else {
        ++times.failed;
      }
    }
    finish(child);
  }
  return times;
}

struct Spread {
  double median = 0;
  double p99 = 0;
  double worst = 0;
};

Spread spreadOf(std::vector<double> values) {
  Spread spread;
  if (values.empty()) return spread;
  std::sort(values.begin(), values.end());
  const auto at = [&values](double q) {
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5))];
  };
  spread.median = at(0.5);
  spread.p99 = at(0.99);
  spread.worst = values.back();
  return spread;
}

void reportAnswers(const char* what, const AnswerTimes& times) {
  if (times.first.empty() || times.later.empty()) {
    std::printf("  %s: not measured\n", what);
    return;
  }
  const Spread first = spreadOf(times.first);
  const Spread later = spreadOf(times.later);
  std::printf("  %s, ms from the last Enter to the closing question (median / p99 / worst)\n", what);
  std::printf("    first pass  (%3zu) %8.2f %8.2f %8.2f\n", times.first.size(), first.median, first.p99, first.worst);
  std::printf("    later passes (%3zu) %8.2f %8.2f %8.2f\n", times.later.size(), later.median, later.p99, later.worst);
  std::printf("    first pass minus later passes, medians: %.2f ms (%.2f of later)%s\n", first.median - later.median,
              later.median > 0 ? first.median / later.median : 0.0,
              times.failed > 0 ? "  (some passes gave no answer in time)" : "");
}

// Milliseconds from the fork before the exec until the last byte of the first screen has come: the
// first burst of output, ended by `quiet` without a byte (the program then loads its stage and
// writes nothing until a key comes).
std::optional<double> firstScreenMs(const std::vector<std::string>& command, const std::string& term) {
  const auto start = Clock::now();
  Child child = spawn(command, term);
  const milliseconds quiet(200);
  std::optional<Clock::time_point> last;
  for (;;) {
    pollfd p{child.master, POLLIN, 0};
    const int ready = poll(&p, 1, last ? static_cast<int>(quiet.count()) : 20000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[65536];
    const ssize_t n = read(child.master, buffer, sizeof buffer);
    if (n <= 0) break;
    last = Clock::now();
  }
  finish(child);
  if (!last) return std::nullopt;
  return std::chrono::duration<double, std::milli>(*last - start).count();
}

// The program and the peer in turn, `runs` times each.
void reportFirstScreenTimes(const std::string& self, int runs) {
  std::vector<double> program;
  std::vector<double> peer;
  for (int i = 0; i < runs; ++i) {
    if (const auto ms = firstScreenMs({WURZELIX_BINARY}, "xterm-256color")) program.push_back(*ms);
#ifdef WURZELIX_NCURSES_PEER
    if (const auto ms = firstScreenMs({self, "--ncurses-peer"}, "xterm-256color")) peer.push_back(*ms);
#else
    (void)self;
#endif
  }
  const Spread mine = spreadOf(program);
  std::printf("wall time from exec to the complete first screen, ms (median / p99 / worst; TERM=xterm-256color)\n");
  std::printf("    program   (%3zu) %8.2f %8.2f %8.2f\n", program.size(), mine.median, mine.p99, mine.worst);
  if (!peer.empty()) {
    const Spread theirs = spreadOf(peer);
    std::printf("    ncurses   (%3zu) %8.2f %8.2f %8.2f\n", peer.size(), theirs.median, theirs.p99, theirs.worst);
    std::printf("    program of ncurses, medians: %.2f\n", theirs.median > 0 ? mine.median / theirs.median : 0.0);
  }
}

// The total of a callgrind output file; nullopt when there is none.
std::optional<double> callgrindTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::optional<double> total;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) total = std::strtod(line.c_str() + 8, nullptr);
  }
  std::remove(file.c_str());
  return total;
}

struct Instructions {
  double firstFrame = 0;              // from exec until the complete first screen stands
  std::optional<double> stageLoad;    // loading the exact stage, right after it
};

// Instructions counted by callgrind from exec until the first key wait: a dump is made as the
// program starts loading the exact stage, right after the complete first screen (prompt and cursor
// included), so the first screen and the loading are told apart.
std::optional<Instructions> instructionsToFirstFrame(const std::vector<std::string>& command,
                                                     const std::string& term) {
  if (std::system("valgrind --version >/dev/null 2>&1") != 0) return std::nullopt;
  char outName[] = "/tmp/terminal_bench_callgrind_XXXXXX";
  const int fd = mkstemp(outName);
  if (fd < 0) return std::nullopt;
  close(fd);
  std::vector<std::string> argv = {"/usr/bin/env", "valgrind", "--tool=callgrind", "--log-file=/dev/null",
                                   std::string("--callgrind-out-file=") + outName,
                                   "--dump-before=loadExactStage*"};
  argv.insert(argv.end(), command.begin(), command.end());
  Child child = spawn(argv, term);
  readUntilQuiet(child, milliseconds(1500), milliseconds(60000));
  finish(child);
  const std::optional<double> rest = callgrindTotal(outName);
  const std::optional<double> beforeStage = callgrindTotal(std::string(outName) + ".1");
  if (!rest) return std::nullopt;
  if (!beforeStage) return Instructions{*rest, std::nullopt};
  return Instructions{*beforeStage, *rest};
}

// The renderer alone: the frame drawn again on an unchanged screen, as a new pass starts.
std::size_t unchangedPassBytes() {
  resetConsole();
  setTextMode(kColumns, kRows);
  TerminalView view;
  std::string out;
  drawFrame();
  renderScreen(consoleState(), kRows, kColumns, TerminalFamily::Xterm, view, out);
  drawFrame();
  out.clear();
  renderScreen(consoleState(), kRows, kColumns, TerminalFamily::Xterm, view, out);
  return out.size();
}

void row(const char* what, double value, double goal, std::optional<double> peer) {
  std::printf("  %-44s %12.0f   goal %10.0f  (%5.2f of goal)", what, value, goal, goal > 0 ? value / goal : 0.0);
  if (peer && *peer > 0) std::printf("   ncurses %10.0f  (%5.2f of ncurses)", *peer, value / *peer);
  std::printf("\n");
}

#ifdef WURZELIX_NCURSES_PEER
// The peer: the same first screen drawn with ncurses; a key echoes a digit at the cursor, a second
// key draws the same screen again as a new pass does.
constexpr int kAnsi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW,
                          COLOR_WHITE};

attr_t peerColour(int foreground, int background) {
  const short pair = static_cast<short>(1 + foreground * 8 + background);
  const bool bright = foreground >= 8;
  if (COLORS >= 16) {
    init_pair(pair, static_cast<short>(kAnsi[foreground & 7] + (bright ? 8 : 0)), static_cast<short>(kAnsi[background]));
    return COLOR_PAIR(pair);
  }
  init_pair(pair, static_cast<short>(kAnsi[foreground & 7]), static_cast<short>(kAnsi[background]));
  return COLOR_PAIR(pair) | (bright ? A_BOLD : 0);
}

void peerText(int row, int column, const char* text, attr_t colour) {
  attrset(colour);
  mvaddstr(row - 1, column - 1, text);
}

void peerFrame() {
  const attr_t grey = peerColour(4, 7);
  bkgdset(' ' | grey);
  erase();
  cchar_t block;
  const wchar_t blockText[] = {L'\u2588', 0};
  setcchar(&block, blockText, 0, 0, nullptr);
  attrset(grey);
  for (int column = 0; column < kColumns; ++column) {
    mvadd_wch(0, column, &block);
    mvadd_wch(kRows - 1, column, &block);
  }
  for (int r = 1; r < kRows - 1; ++r) {
    mvadd_wch(r, 0, &block);
    mvadd_wch(r, kColumns - 1, &block);
  }
  peerText(1, 4, " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ", peerColour(15, 4));
  const attr_t text = peerColour(0, 7);
  peerText(3, 4, "Nullstellenberechnung fuer das Polynom", text);
  peerText(4, 6, "y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0", text);
  peerText(6, 4, "Gib die Ordnung des Polynoms ein (2...10): n = ", text);
  move(5, 51);
}

int ncursesPeer() {
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  curs_set(1);
  peerFrame();
  refresh();
  getch();
  addch('2');
  refresh();
  getch();
  peerFrame();
  refresh();
  getch();
  endwin();
  return 0;
}

Figures measurePeer(const std::string& self, const std::string& term) {
  Child child = spawn({self, "--ncurses-peer"}, term);
  Figures f;
  f.firstFrame = readUntilQuiet(child, kQuiet).size();
  type(child, "2");
  f.typedCharacter = readUntilQuiet(child, kQuiet).size();
  type(child, "x");
  f.newPass = readUntilQuiet(child, kQuiet).size();
  f.rssKiB = finish(child);
  return f;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef WURZELIX_NCURSES_PEER
  if (argc > 1 && std::strcmp(argv[1], "--ncurses-peer") == 0) return ncursesPeer();
#endif
  const std::string self = argc > 0 ? std::string(argv[0]) : std::string();
  // --first-screen: the instructions and the wall time from exec to the complete first screen alone.
  if (argc > 1 && std::strcmp(argv[1], "--first-screen") == 0) {
    if (const auto instructions = instructionsToFirstFrame({WURZELIX_BINARY}, "xterm-256color")) {
      std::printf("  %-44s %12.0f\n", "instructions, exec to the complete first screen", instructions->firstFrame);
    }
    reportFirstScreenTimes(self, 30);
    return 0;
  }
  std::printf("terminal output of %s on an 80 x 50 pty\n", WURZELIX_BINARY);
  for (const std::string term : {"xterm-256color", "tmux-256color"}) {
    const Figures program = measureProgram(term);
    std::optional<Figures> peer;
#ifdef WURZELIX_NCURSES_PEER
    peer = measurePeer(self, term);
#endif
    auto of = [&peer](std::size_t Figures::*field) -> std::optional<double> {
      if (!peer) return std::nullopt;
      return static_cast<double>((*peer).*field);
    };
    std::printf("TERM=%s\n", term.c_str());
    row("bytes, exec to the first frame", static_cast<double>(program.firstFrame), kGoalFirstFrame,
        of(&Figures::firstFrame));
    row("bytes, one typed character", static_cast<double>(program.typedCharacter), kGoalTypedCharacter,
        of(&Figures::typedCharacter));
    std::printf("  %-44s %12zu   (the finished pass cleared; not comparable to an unchanged frame)\n",
                "bytes, new pass after a finished pass", program.newPass);
    if (peer) {
      std::printf("  %-44s %12s   ncurses %10zu\n", "bytes, unchanged frame drawn again (ncurses)", "", peer->newPass);
    }
    row("peak RSS, KiB", static_cast<double>(program.rssKiB), kGoalRssKiB,
        peer ? std::optional<double>(static_cast<double>(peer->rssKiB)) : std::nullopt);
    const auto instructions = instructionsToFirstFrame({WURZELIX_BINARY}, term);
    std::optional<double> peerInstructions;
#ifdef WURZELIX_NCURSES_PEER
    if (const auto peerCount = instructionsToFirstFrame({self, "--ncurses-peer"}, term)) {
      peerInstructions = peerCount->firstFrame;
    }
#endif
    if (instructions) {
      row("instructions, exec to the complete first screen", instructions->firstFrame, kGoalInstructions,
          peerInstructions);
      // The exact stage is loaded right after the first screen, before the first key wait.
      if (instructions->stageLoad) {
        std::printf("  %-44s %12.0f\n", "instructions, loading the exact stage after it", *instructions->stageLoad);
      }
    } else {
      std::printf("  instructions: valgrind not found\n");
    }
  }
  reportFirstScreenTimes(self, 30);
  std::printf("answer time of x^2 - 3x + 2 on an 80 x 50 pty (TERM=xterm-256color)\n");
  reportAnswers("libraries in the page cache", measureAnswers(20, 5, false));
  const AnswerTimes cold = measureAnswers(5, 2, true);
  if (cold.first.empty()) {
    std::printf("  page cache dropped: not measured (drop_caches may not be written here)\n");
  } else {
    reportAnswers("page cache dropped before each process", cold);
  }
  const std::size_t unchanged = unchangedPassBytes();
  std::printf("renderer alone\n");
  row("bytes, unchanged frame drawn again", static_cast<double>(unchanged), kGoalUnchangedPass, std::nullopt);
  return 0;
}
