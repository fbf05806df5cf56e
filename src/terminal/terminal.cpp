// The display backend: the terminal in raw mode on its alternate screen, brought up to date from the
// screen state once per key wait; or, without a terminal, the screen as text on standard output.
// Every way out gives the terminal back: the normal end, exit(), and the signals that end or stop.
// Descriptors are taken with the flags they come with: a non-blocking one is waited on with poll.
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
#include <cstdio>
#include <cstring>

#include "console_display.h"
#include "key_decoder.h"
#include "terminal.h"
#include "terminal_parts.h"
#include "terminal_signals.h"

namespace {

constexpr int kEscWaitMs = 25;      // a lone Esc is the Esc key after this much silence
constexpr int kResizeWaitMs = 150;  // how long a resize request may take to show
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kScreenTextCapacity = kRows * (kColumns * 3 + 1);
constexpr std::size_t kErrorLineCapacity = 8192;

// The backend's lasting state, one instance.
struct Backend {
  DisplayKind kind = DisplayKind::None;
  bool ttyInput = false;
  TerminalFamily family = TerminalFamily::Xterm;
  CharacterSet charset = CharacterSet::Utf8;  // the locale's: what is written and read
  int rows = 0;  // the terminal's size now; 0 when it gives none
  int columns = 0;
  int startRows = 0;  // the size found at start
  int startColumns = 0;
  bool resizeRequested = false;
  TerminalView view;
  bool clearFirst = false;      // what the terminal shows is unknown: clear before drawing
  bool showingMessage = false;  // the terminal shows the too-small message
  int messageRows = 0;
  int messageColumns = 0;
  int rowOffset = 0;  // screen rows above the window (the end after a failure in a small window)
  bool shapeWasChanged = false;
  bool bellPending = false;
  bool bellSentForBatch = false;  // one bell per batch of keys read, however many keys ring it
  bool inputEnded = false;
  bool outputBroken = false;
  KeyDecoder decoder;   // what the terminal's bytes have begun and not yet ended
  std::vector<Key> typedBeforeStart;  // keys the terminal held when the program took it
  std::string streamBytes;  // a stream's bytes not yet decoded: an incomplete UTF-8 character
  std::string out;      // one frame, written at once
  // What the end after a failure writes into, held from the start: that end needs no memory.
  std::string screenText;       // the screen dump
  std::string errorLine;        // a line on standard error
  std::vector<Key> promptKeys;  // the keys that end the key prompt's wait
  ConsoleState shifted;         // the screen moved up to show the cursor row in a low window
};

Backend backend;

// --- Setting up ----------------------------------------------------------------------------------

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

bool tooSmall() {
  return backend.rows > 0 && (backend.rows < kRows || backend.columns < kColumns);
}

int shownRows() { return backend.rows > 0 ? backend.rows : kRows; }
int shownColumns() { return backend.columns > 0 ? backend.columns : kColumns; }

// Every cell shown may be wrong: draw them all again after a clear. The cursor keeps its state
// unless the modes were set again, which hides it and leaves the terminal's own shape.
void forgetView(bool reentered) {
  const TerminalView old = backend.view;
  backend.view = TerminalView{};
  backend.view.cursorVisible = reentered ? false : old.cursorVisible;
  backend.view.shape = reentered ? CursorShape::Hidden : old.shape;
  backend.view.shapeChanged = old.shapeChanged;
  backend.clearFirst = true;
}

// Takes the news the signal handlers left; true when the screen must be drawn again.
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

// An output that cannot be written ends the program at once, the terminal given back: quietly when
// its reader has gone (EPIPE), else with one line on standard error and a status that is not 0.
[[noreturn]] void endAfterOutputFailure(int error) {
  backend.outputBroken = true;
  leaveTerminal();
  if (error != EPIPE) {
    // The system's text without a translation, which could need memory.
    const char* reason = strerrordesc_np(error);
    char line[256];
    const int length = std::snprintf(line, sizeof line, "wurzelix: standard output: %s\n",
                                     reason != nullptr ? reason : "unknown error");
    if (length > 0) writeAll(kError, line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
  }
  // _exit: nothing else may try to write to the output on the way out.
  _exit(error == EPIPE ? kOutputGoneExitStatus : kOutputFailedExitStatus);
}

void send(const std::string& bytes) {
  if (backend.outputBroken || bytes.empty()) return;
  if (!writeAll(kOutput, bytes.data(), bytes.size())) endAfterOutputFailure(errno);
}

// The bell of the keys taken since the last read, at most once per batch.
void appendBell(std::string& out) {
  if (backend.bellPending && !backend.bellSentForBatch) {
    out.push_back('\a');
    backend.bellSentForBatch = true;
  }
  backend.bellPending = false;
}

void showTooSmallMessage() {
  if (backend.showingMessage && backend.messageRows == backend.rows && backend.messageColumns == backend.columns) {
    return;
  }
  backend.out.clear();
  renderTooSmall(backend.rows, backend.columns, backend.view, backend.out, backend.charset);
  backend.view.cursorVisible = false;
  backend.clearFirst = false;
  backend.showingMessage = true;
  backend.messageRows = backend.rows;
  backend.messageColumns = backend.columns;
  send(backend.out);
}

// --- Reading -------------------------------------------------------------------------------------

// Keys typed before the program took the terminal waited in its cooked mode, which made each Enter
// (CR) a line feed (ICRNL). Those bytes, and only those, are taken at once as the raw mode starts,
// their line feeds Enters again; a line feed that comes later is Ctrl+J. (A byte arriving between
// the mode change and the count is taken as typed ahead: nobody types a Ctrl+J at that instant.)
void takeKeysTypedAhead() {
  if (!restore.haveTermios) return;
  int queued = 0;
  if (ioctl(kInput, FIONREAD, &queued) != 0 || queued <= 0) return;
  std::string bytes(static_cast<std::size_t>(queued), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = read(kInput, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the rest is read as usual (a non-blocking descriptor, the terminal gone)
    }
  }
  bytes.resize(got);
  if ((restore.saved.c_iflag & ICRNL) != 0) std::replace(bytes.begin(), bytes.end(), '\n', '\r');
  decodeKeys(backend.decoder, utf8FromSet(bytes, backend.charset), backend.typedBeforeStart);
}

enum class Arrival { Keys, News, Ended };

// Waits on the terminal: keys decoded from its bytes, or news from a signal, or the end of input.
// Needs no memory but `keys`' own.
Arrival collectTerminalKeys(std::vector<Key>& keys) {
  if (backend.inputEnded) return Arrival::Ended;
  for (;;) {
    if (restore.resized || restore.resumed) return Arrival::News;
    pollfd fds[2] = {{kInput, POLLIN, 0}, {restore.wakeRead, POLLIN, 0}};
    const nfds_t count = restore.wakeRead >= 0 ? 2 : 1;
    // A string without its end waits for it; anything else incomplete is complete after silence.
    const int ready = poll(fds, count, decoderAwaitsSilence(backend.decoder) ? kEscWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      backend.inputEnded = true;
      return Arrival::Ended;
    }
    if (ready == 0) {
      decodeQuiet(backend.decoder, keys);
      if (!keys.empty()) return Arrival::Keys;
      continue;
    }
    if (count == 2 && (fds[1].revents & POLLIN)) {
      if (restore.resized || restore.resumed) return Arrival::News;
      char drain[64];
      while (read(restore.wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      char buffer[kReadChunk];
      const ssize_t got = read(kInput, buffer, sizeof buffer);
      if (got > 0) {
        char utf8[3 * kReadChunk];
        const std::size_t length =
            utf8FromSet(std::string_view(buffer, static_cast<std::size_t>(got)), backend.charset, utf8);
        decodeKeys(backend.decoder, std::string_view(utf8, length), keys);
        if (!keys.empty()) return Arrival::Keys;
      } else if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        continue;
      } else {
        backend.inputEnded = true;  // end of file, or the terminal is gone (EIO)
        backend.decoder = KeyDecoder{};
        return Arrival::Ended;
      }
    }
  }
}

bool collectStreamKeys(std::vector<Key>& keys) {
  while (!backend.inputEnded) {
    char buffer[kReadChunk];
    const ssize_t got = read(kInput, buffer, sizeof buffer);
    if (got > 0) {
      std::string& pending = backend.streamBytes;
      pending += utf8FromSet(std::string_view(buffer, static_cast<std::size_t>(got)), backend.charset);
      pending.erase(0, decodeStreamBytes(pending, false, keys));
      if (!keys.empty()) return true;
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // a non-blocking descriptor with nothing in it yet: wait for a byte or the end
      pollfd p{kInput, POLLIN, 0};
      if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      backend.inputEnded = true;
    } else {
      backend.inputEnded = true;
      decodeStreamBytes(backend.streamBytes, true, keys);
      backend.streamBytes.clear();
    }
  }
  return !keys.empty();
}

bool keyEndsWait(const Key& key) { return key == characterKey(27) || key == characterKey(3); }

// --- The hooks -----------------------------------------------------------------------------------

DisplayKind displayKind() { return backend.kind; }

void startDisplay() {
  backend.out.reserve(kFrameCapacity);
  backend.screenText.reserve(kScreenTextCapacity);
  backend.errorLine.reserve(kErrorLineCapacity);
  backend.promptKeys.reserve(kReadChunk * 2 + 16);
  signal(SIGPIPE, SIG_IGN);  // a closed pipe is an error from write, the end of output
  backend.charset = localeCharacterSet();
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

bool provideTextMode() {
  if (backend.kind != DisplayKind::Terminal) return true;
  takeSignalNews();
  readSize();
  if (!tooSmall()) return true;

  // Ask for 80 x 50 (xterm with window operations allowed, rxvt); most terminals ignore it.
  std::string resize = "\x1b[8;";
  appendNumber(resize, kRows);
  resize += ";";
  appendNumber(resize, kColumns);
  send(resize + "t");
  backend.resizeRequested = true;
  prepareLeaveBytes();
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

// The screen moved up by `offset` rows (the cursor with it), so that a window too low for the
// cursor row still shows it on its last row. Made in place of its own, without the keys typed
// ahead: the end after a failure draws it, and copying those would need memory.
const ConsoleState& shiftedUp(const ConsoleState& screen, int offset) {
  ConsoleState& shifted = backend.shifted;
  shifted.cells = screen.cells;
  shifted.column = screen.column;
  shifted.foreground = screen.foreground;
  shifted.background = screen.background;
  shifted.attribute = screen.attribute;
  shifted.textModeSet = screen.textModeSet;
  shifted.functionKeyLine = screen.functionKeyLine;
  shifted.cursorShape = screen.cursorShape;
  shifted.endingAfterFailure = screen.endingAfterFailure;
  for (int row = 1; row + offset <= kRows; ++row) {
    shifted.cells[static_cast<std::size_t>(row - 1)] = screen.cells[static_cast<std::size_t>(row - 1 + offset)];
  }
  shifted.row = screen.row - offset;
  return shifted;
}

void presentScreen() {
  if (backend.kind != DisplayKind::Terminal || backend.outputBroken || !restore.taken) return;
  takeSignalNews();
  const ConsoleState& screen = consoleState();
  // The report and the key prompt at the end after a failure must be seen: a window too small for
  // the screen shows as much of it as fits, down to the cursor, instead of its message.
  if (tooSmall() && screen.textModeSet && !screen.endingAfterFailure) {
    showTooSmallMessage();
    std::string bell;
    appendBell(bell);
    send(bell);
    return;
  }
  if (backend.showingMessage) {
    backend.showingMessage = false;
    forgetView(false);
  }
  const int offset = screen.endingAfterFailure && tooSmall() ? std::max(0, screen.row - shownRows()) : 0;
  if (offset != backend.rowOffset) {
    backend.rowOffset = offset;
    forgetView(false);
  }
  backend.out.clear();
  if (backend.clearFirst) {
    backend.out += "\x1b[0m\x1b[2J";
    backend.view.attribute = -1;
    backend.clearFirst = false;
  }
  if (offset > 0) {
    renderScreen(shiftedUp(screen, offset), shownRows(), shownColumns(), backend.family, backend.view, backend.out,
                 backend.charset);
  } else {
    renderScreen(screen, shownRows(), shownColumns(), backend.family, backend.view, backend.out, backend.charset);
  }
  appendBell(backend.out);
  send(backend.out);
  if (backend.view.shapeChanged && !backend.shapeWasChanged) {
    backend.shapeWasChanged = true;  // the end must give the terminal its own shape back
    prepareLeaveBytes();
  }
}

void dumpScreen() {
  if (backend.kind != DisplayKind::Stream || backend.outputBroken) return;
  std::string& text = backend.screenText;  // held from the start, large enough for any screen
  text.clear();
  for (const auto& row : consoleState().cells) {
    ShownRow shown;
    showRow(row, backend.charset, false, shown);
    std::size_t length = shown.size();
    while (length > 0 && (shown[length - 1].character == ' ' || shown[length - 1].character == 0)) --length;
    for (std::size_t i = 0; i < length; ++i) {
      if (backend.charset == CharacterSet::Utf8) {
        appendUtf8(text, cp437Glyph(shown[i].character));
      } else {
        text.push_back(static_cast<char>(shown[i].character));
      }
    }
    text.push_back('\n');
  }
  send(text);
}

bool readKeysFromDisplay(std::vector<Key>& keys) {
  backend.bellSentForBatch = false;  // a new batch of keys may ring once more
  if (!backend.ttyInput) return collectStreamKeys(keys);
  if (!backend.typedBeforeStart.empty()) {
    keys.insert(keys.end(), backend.typedBeforeStart.begin(), backend.typedBeforeStart.end());
    backend.typedBeforeStart.clear();
    return true;
  }
  for (;;) {
    switch (collectTerminalKeys(keys)) {
      case Arrival::Keys:
        return true;
      case Arrival::Ended:
        return false;
      case Arrival::News:
        presentScreen();  // a resize or a return from a stop: everything again
        break;
    }
  }
}

void discardDisplayInput() {
  if (!backend.ttyInput) return;
  tcflush(kInput, TCIFLUSH);
  backend.typedBeforeStart.clear();
  discardHeldKey(backend.decoder);
}

bool inputIsTerminal() { return backend.ttyInput; }

bool waitForAnyKey() {
  presentScreen();
  if (!backend.ttyInput) return false;
  for (;;) {
    backend.promptKeys.clear();
    if (!readKeysFromDisplay(backend.promptKeys)) return false;
    if (!backend.promptKeys.empty()) return true;
  }
}

void writeErrorLine(std::string_view text, bool cp437) {
  std::string& line = backend.errorLine;
  if (line.capacity() < kErrorLineCapacity) return;  // no display was started (tests)
  line.clear();
  line += "wurzelix: ";
  // Room for the widest form of every character (three bytes of UTF-8, or two of ASCII).
  const std::size_t room = (line.capacity() - line.size() - 1) / (cp437 ? 3 : 1);
  text = text.substr(0, std::min(text.size(), room));
  if (cp437) {
    for (const char c : text) appendInSet(line, static_cast<std::uint8_t>(c), backend.charset);
  } else {
    line += text;
  }
  line += "\n";
  writeAll(kError, line.data(), line.size());
}

void displayBell() {
  if (backend.kind == DisplayKind::Terminal) backend.bellPending = true;
}

void stopDisplay() { leaveTerminal(); }

bool inputAndOutputAreTerminal() { return backend.kind == DisplayKind::Terminal; }

constexpr ConsoleDisplay kTerminalDisplay{
    .kind = displayKind,
    .provideTextMode = provideTextMode,
    .presentScreen = presentScreen,
    .dumpScreen = dumpScreen,
    .readKeys = readKeysFromDisplay,
    .discardInput = discardDisplayInput,
    .inputIsTerminal = inputIsTerminal,
    .waitForAnyKey = waitForAnyKey,
    .writeErrorLine = writeErrorLine,
    .bell = displayBell,
    .stop = stopDisplay,
    .inputAndOutputAreTerminal = inputAndOutputAreTerminal,
};

}  // namespace

const ConsoleDisplay& startTerminal() {
  startDisplay();
  return kTerminalDisplay;
}
