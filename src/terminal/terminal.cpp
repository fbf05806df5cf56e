// The display backend: the terminal in raw mode on its alternate screen, brought up to date from the
// screen state once per key wait; or, without a terminal, the screen as text on standard output.
// Every way out gives the terminal back: the normal end, exit(), and the signals that end or stop.
// Descriptors are taken with the flags they come with: a non-blocking one is waited on with poll.
// Here the terminal is taken and its size watched; what is written to it is terminal_output.cpp's,
// what is read from it terminal_input.cpp's.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "terminal.h"
#include "terminal_backend.h"
#include "terminal_signals.h"

// Made before main: its members' constructors neither allocate nor throw (a queue that did, such as
// a deque, would fail here).
static_assert(std::is_nothrow_default_constructible_v<Backend>);
Backend backend;

// --- Setting up ----------------------------------------------------------------------------------

namespace {

constexpr int kResizeWaitMs = 150;  // how long a resize request may take to show

void readSize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    backend.rows = size.ws_row;
    backend.columns = size.ws_col;
  } else {
    backend.rows = 0;  // no size given: take it as large enough
    backend.columns = 0;
  }
}

void prepareEnterBytes() {
  std::string s;
  if (backend.kind == DisplayKind::Terminal) {
    // alternate screen, Alt as an Esc prefix (the user's setting saved), no auto-wrap, no cursor
    if (backend.family != TerminalFamily::LinuxConsole) s += "\x1b[?1049h\x1b[?1036s\x1b[?1036h";
    s += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
  }
  std::size_t length = 0;
  const std::size_t n = std::min(s.size(), kRestoreCapacity);
  std::memcpy(restore.enter, s.data(), n);
  length = n;
  restore.enterLength = length;
}

termios rawModeFrom(const termios& saved, bool keepOutput) {
  termios raw = saved;
  // Ctrl+C, Ctrl+Z, Ctrl+S, Ctrl+Q and Ctrl+\ arrive as keys; CR stays CR.
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // The program places every character itself; LF must not bring a CR with it.
  if (!keepOutput) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool keyEndsWait(const Key& key) { return key == characterKey(27) || key == characterKey(3); }

}  // namespace

void prepareLeaveBytes() {
  std::string s;
  if (backend.kind == DisplayKind::Terminal) {
    const bool linuxConsole = backend.family == TerminalFamily::LinuxConsole;
    s += "\x1b[0m";
    if (backend.shapeWasChanged) s += linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
    s += "\x1b[?7h";
    if (linuxConsole) {
      s += "\x1b[H\x1b[2J";  // no alternate screen there: leave it clean
    } else {
      s += "\x1b[?1049l\x1b[?1036r";
    }
    s += "\x1b[?25h";
  }
  setRestoreBytes(restore.leave, kRestoreCapacity, s, &restore.leaveLength);
  std::string sizeBack;
  if (backend.kind == DisplayKind::Terminal && backend.resizeRequested && backend.startRows > 0 &&
      backend.startColumns > 0) {
    sizeBack = "\x1b[8;";
    appendNumber(sizeBack, backend.startRows);
    sizeBack += ";";
    appendNumber(sizeBack, backend.startColumns);
    sizeBack += "t";
  }
  setRestoreBytes(restore.sizeBack, kRestoreCapacity, sizeBack, &restore.sizeBackLength);
}

bool tooSmall() {
  return backend.rows > 0 && (backend.rows < kRows || backend.columns < kColumns);
}

void forgetView(bool reentered) {
  const TerminalView old = backend.view;
  backend.view = TerminalView{};
  backend.view.cursorVisible = reentered ? false : old.cursorVisible;
  backend.view.shape = reentered ? CursorShape::Hidden : old.shape;
  backend.view.shapeChanged = old.shapeChanged;
  backend.clearFirst = true;
}

bool takeSignalNews() {
  bool news = false;
  if (restore.resized) {
    restore.resized = 0;
    news = true;
  }
  if (restore.resumed) {
    restore.resumed = 0;
    news = true;
  }
  if (restore.wakeRead >= 0) {
    char drain[64];
    while (read(restore.wakeRead, drain, sizeof drain) > 0) {
    }
  }
  if (news && backend.kind == DisplayKind::Terminal) {
    const bool reentered = restore.reentered != 0;
    restore.reentered = 0;
    readSize();
    forgetView(reentered);
    backend.showingMessage = false;  // a return from a stop cleared it: the message is drawn again
  }
  return news;
}

namespace {

// --- The hooks -----------------------------------------------------------------------------------

DisplayKind displayKind() { return backend.kind; }

constexpr std::size_t kPromptKeysCapacity = kReadChunk * 2 + 16;

// What the reservations below take, with room for the raising of an error beside them.
constexpr std::size_t kRoomForTheEnd =
    kFrameCapacity + kScreenTextCapacity + kPromptKeysCapacity * sizeof(Key) + 16 * 1024;

// Takes the terminal. What the end after a failure needs is reserved first, before anything of the
// terminal is changed. A start that finds no memory ends with error 7, the terminal as it was, its
// report the line on standard error alone (that line's room is static), raised once what was
// taken is given back.
void takeDisplay() {
  backend.charset = localeCharacterSet();
  backend.out.reserve(kFrameCapacity);
  backend.screenText.reserve(kScreenTextCapacity);
  backend.promptKeys.reserve(kPromptKeysCapacity);
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is an error from write, the end of output
  backend.ttyInput = isatty(kInput) == 1;
  const bool ttyOutput = isatty(kOutput) == 1;
  backend.kind = backend.ttyInput && ttyOutput ? DisplayKind::Terminal : DisplayKind::Stream;
  if (!backend.ttyInput) return;  // nothing of the terminal is changed

  const char* termVariable = std::getenv("TERM");
  const std::string_view term = termVariable ? termVariable : "";
  if (backend.kind == DisplayKind::Terminal && !terminalCanBeDriven(term)) {
    // Said before any mode or byte reaches the terminal, which stays as it is.
    std::string line = "wurzelix: braucht ein Vollbild-Terminal, das den Cursor setzen kann; ";
    line += termVariable == nullptr ? std::string("TERM ist nicht gesetzt")
            : term.empty()          ? std::string("TERM ist leer")
                                    : "TERM=" + std::string(term) + " kann das nicht";
    line += "\n";
    writeAll(STDERR_FILENO, line.data(), line.size());
    throw UnsuitableTerminal{};
  }
  backend.family = terminalFamilyFor(term);
  if (tcgetattr(kInput, &restore.saved) == 0) {
    restore.haveTermios = true;
    restore.raw = rawModeFrom(restore.saved, backend.kind != DisplayKind::Terminal);
  }
  int wakePipe[2];
  if (pipe(wakePipe) == 0) {
    for (const int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    restore.wakeRead = wakePipe[0];
    restore.wakeWrite = wakePipe[1];
  }
  if (backend.kind == DisplayKind::Terminal) {
    readSize();
    backend.startRows = backend.rows;
    backend.startColumns = backend.columns;
  }
  prepareLeaveBytes();
  prepareEnterBytes();
  installSignalHandlers(backend.kind == DisplayKind::Terminal);
  enterTerminal();
  backend.view = TerminalView{};  // the enter bytes cleared the screen and hid the cursor
  takeKeysTypedAhead();
}

void startDisplay() {
  try {
    takeDisplay();
  } catch (const std::bad_alloc&) {
    leaveTerminal();
    backend.kind = DisplayKind::None;  // nothing is shown: the report is the line alone
    raiseRunError(kOutOfMemory);
  }
}

bool provideTextMode() {
  if (backend.kind != DisplayKind::Terminal) return true;
  takeSignalNews();
  readSize();
  if (!tooSmall()) return true;

  // Ask for 80 x 50 (xterm with window operations allowed, rxvt); most terminals ignore it.
  // The size to go back to is in the restore before the request goes out, for a signal right after it.
  std::string resize = "\x1b[8;";
  appendNumber(resize, kRows);
  resize += ";";
  appendNumber(resize, kColumns);
  backend.resizeRequested = true;
  prepareLeaveBytes();
  sendToTerminal(resize + "t");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kResizeWaitMs);
  while (!restore.resized && restore.wakeRead >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{restore.wakeRead, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
  }
  for (;;) {
    takeSignalNews();
    readSize();
    if (!tooSmall()) {
      backend.showingMessage = false;
      forgetView(false);
      return true;
    }
    showTooSmallMessage();
    std::vector<Key> keys;
    const Arrival arrival = collectTerminalKeys(keys);
    if (arrival == Arrival::Ended || backend.outputBroken) return false;
    for (const Key& key : keys) {
      if (keyEndsWait(key)) return false;  // Esc or Ctrl+C: the display cannot give 80 x 50
    }
  }
}

bool inputIsTerminal() { return backend.ttyInput; }

// A terminal that had 80 x 50 when the program started needed no switch of its size, and keeps the
// last screen after the end, report and key prompt included, as such a display does: the screen
// is drawn again on the terminal's own screen once the alternate one is left, the cursor where the
// program left it and shown, the colours and every mode the terminal's own again. Any other
// terminal gets its own screen back.
bool keepsLastScreen() {
  return backend.kind == DisplayKind::Terminal && restore.taken && !backend.outputBroken &&
         backend.startRows == kRows && backend.startColumns == kColumns && backend.rows == kRows &&
         backend.columns == kColumns;
}

void stopDisplay() {
  if (backend.kind == DisplayKind::Terminal) readSize();
  if (!keepsLastScreen()) {
    leaveTerminal();
    return;
  }
  const bool linuxConsole = backend.family == TerminalFamily::LinuxConsole;
  const ConsoleState& screen = consoleState();
  std::string& out = backend.out;  // the frame's room: the end after a failure needs no memory
  out.clear();
  out += "\x1b[0m";
  if (backend.shapeWasChanged) out += linuxConsole ? "\x1b[?0c" : "\x1b[0 q";
  if (!linuxConsole) out += "\x1b[?1049l\x1b[?1036r";  // auto-wrap stays off while it is drawn
  backend.view = TerminalView{};  // nothing known of the terminal's own screen: every cell is sent
  renderScreen(screen, kRows, kColumns, backend.family, backend.view, out, backend.charset);
  out += "\x1b[";
  appendNumber(out, screen.row);
  out += ";";
  appendNumber(out, std::min(screen.column, kColumns));
  out += "H\x1b[0m\x1b[?7h\x1b[?25h";
  leaveTerminalWith(out.data(), out.size());
}

bool inputAndOutputAreTerminal() { return backend.kind == DisplayKind::Terminal; }

constexpr ConsoleDisplay kTerminalDisplay{
    .kind = displayKind,
    .provideTextMode = provideTextMode,
    .presentScreen = presentTerminalScreen,
    .dumpScreen = dumpTerminalScreen,
    .readKeys = readTerminalKeys,
    .discardInput = discardTerminalInput,
    .inputIsTerminal = inputIsTerminal,
    .waitForAnyKey = waitForAnyTerminalKey,
    .writeErrorLine = writeTerminalErrorLine,
    .bell = ringTerminalBell,
    .stop = stopDisplay,
    .inputAndOutputAreTerminal = inputAndOutputAreTerminal,
};

}  // namespace

const ConsoleDisplay& terminalDisplay() { return kTerminalDisplay; }

void requireRoomForTheEnd() {
  backend.charset = localeCharacterSet();  // the line's set
  // Asked of malloc: the nothrow operator new throws and catches inside.
  void* room = std::malloc(kRoomForTheEnd);
  std::free(room);
  if (room == nullptr) endWithRunError(kOutOfMemory);
}

void startTerminal() { startDisplay(); }
