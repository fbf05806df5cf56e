// The terminal session: the program on a pseudo-terminal under a session leader, its output fed
// to libvterm, the screen and the terminal's state read back from there.
// vterm.h first: headers that pull in term.h define `bell` and `lines` as macros.
#include <vterm.h>

#include "vterm_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "child_process.h"

using namespace testprocess;

namespace {

using std::chrono::milliseconds;

std::string encodeUtf8(std::uint32_t codePoint) {
  std::string out;
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

std::string trimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ANSI colour index 0..7 to the PC colour number: red and blue, cyan and brown trade places.
constexpr std::array<int, 8> kPcFromAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// -2 for a colour outside the sixteen (RGB or a 256-colour index).
int pcColour(const VTermColor& colour, bool isForeground, bool bold) {
  if (isForeground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  const int index = colour.indexed.idx;
  if (index < 8) return kPcFromAnsi[static_cast<std::size_t>(index)] + (isForeground && bold ? 8 : 0);
  if (index < 16) return kPcFromAnsi[static_cast<std::size_t>(index - 8)] + 8;
  return -2;
}

}  // namespace

struct VtermSession::Impl {
  pid_t pid = -1;     // the program
  pid_t leader = -1;  // the session leader that started it, as a shell does; its status is the program's
  int master = -1;
  bool masterOpen = false;  // false once the slave side is gone (EIO)
  bool reaped = false;
  int exitStatus = -1;
  int rows = 50;
  int columns = 80;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  std::string output;
  bool latin1 = false;  // each byte the program writes is one ISO 8859-1 character
  int bells = 0;
  bool cursorVisible = true;
  SeenCursorShape cursorShape = SeenCursorShape::Default;
  bool altScreen = false;
  int lastCursorStyle = -1;
  std::string styleScan;  // tail of the output that may hold an unfinished CSI Ps SP q
  termios startModes{};

  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible = value->boolean != 0; break;
      case VTERM_PROP_ALTSCREEN: self->altScreen = value->boolean != 0; break;
      case VTERM_PROP_CURSORSHAPE:
        switch (value->number) {
          case VTERM_PROP_CURSORSHAPE_BLOCK: self->cursorShape = SeenCursorShape::Block; break;
          case VTERM_PROP_CURSORSHAPE_UNDERLINE: self->cursorShape = SeenCursorShape::Underline; break;
          case VTERM_PROP_CURSORSHAPE_BAR_LEFT: self->cursorShape = SeenCursorShape::BarLeft; break;
          default: self->cursorShape = SeenCursorShape::Default; break;
        }
        break;
      default: break;
    }
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
  // Answers the program's queries (device attributes, cursor reports) as a terminal would.
  static void onOutput(const char* bytes, size_t length, void* user) {
    auto* self = static_cast<Impl*>(user);
    while (length > 0 && self->masterOpen) {
      const ssize_t written = ::write(self->master, bytes, length);
      if (written < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd slot{self->master, POLLOUT, 0};
          ::poll(&slot, 1, 100);
          continue;
        }
        return;
      }
      bytes += written;
      length -= static_cast<size_t>(written);
    }
  }

  void scanCursorStyle(std::string_view bytes) {
    styleScan.append(bytes);
    std::size_t done = 0;
    for (std::size_t at = styleScan.find("\x1b["); at != std::string::npos; at = styleScan.find("\x1b[", at + 1)) {
      std::size_t end = at + 2;
      while (end < styleScan.size() && styleScan[end] >= '0' && styleScan[end] <= '9') ++end;
      if (end + 1 >= styleScan.size()) break;  // may continue in the next read
      if (styleScan[end] == ' ' && styleScan[end + 1] == 'q') {
        const std::string digits = styleScan.substr(at + 2, end - at - 2);
        lastCursorStyle = digits.empty() ? 0 : std::atoi(digits.c_str());
      }
      done = at + 1;
    }
    const std::size_t keep = std::min<std::size_t>(styleScan.size(), 16);
    styleScan.erase(0, std::max(done, styleScan.size() - keep));
  }

  void feed(const char* bytes, std::size_t length) {
    output.append(bytes, length);
    scanCursorStyle(std::string_view(bytes, length));
    if (!latin1) {
      vterm_input_write(vt, bytes, length);
      return;
    }
    // An 8-bit terminal: libvterm's own 8-bit mode knows no ISO 8859-1 upper half, so every byte
    // goes in as the character it stands for there.
    std::string asUtf8;
    for (std::size_t i = 0; i < length; ++i) asUtf8 += encodeUtf8(static_cast<unsigned char>(bytes[i]));
    vterm_input_write(vt, asUtf8.data(), asUtf8.size());
  }

  void checkChild() {
    if (reaped) return;
    int status = 0;
    const pid_t result = waitpid(leader, &status, WNOHANG);
    if (result == leader) {
      reaped = true;
      exitStatus = exitStatusOf(status);
    }
  }

  // Reads what is there, waiting up to `waitMs` for the first byte; true if something came.
  bool pump(int waitMs) {
    checkChild();
    if (!masterOpen) {
      if (!reaped && waitMs > 0) std::this_thread::sleep_for(milliseconds(std::min(waitMs, 5)));
      checkChild();
      return false;
    }
    pollfd slot{master, POLLIN, 0};
    const int ready = ::poll(&slot, 1, waitMs);
    if (ready <= 0) {
      checkChild();
      return false;
    }
    bool got = false;
    std::array<char, 65536> buffer{};
    for (;;) {
      const ssize_t count = ::read(master, buffer.data(), buffer.size());
      if (count > 0) {
        feed(buffer.data(), static_cast<std::size_t>(count));
        got = true;
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) break;
      masterOpen = false;  // EIO or end: every slave descriptor is closed
      break;
    }
    checkChild();
    return got;
  }

  // Whether typed bytes still wait for the program to read them, asked through a descriptor of the
  // terminal's own side, whose poll first hands on what is still on its way there; nothing when
  // the question cannot be asked.
  std::optional<bool> typedBytesUnread() const {
    const int peer = ioctl(master, TIOCGPTPEER, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (peer < 0) return std::nullopt;
    pollfd slot{peer, POLLIN, 0};
    const int ready = ::poll(&slot, 1, 0);
    close(peer);
    if (ready < 0) return std::nullopt;
    return (slot.revents & POLLIN) != 0;
  }

  std::string rowText(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
      if (cell.chars[0] == 0) {
        text += ' ';
        continue;
      }
      if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;  // right half of a wide glyph
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) text += encodeUtf8(cell.chars[i]);
    }
    return text;
  }

  std::string screenText() const {
    std::string text;
    for (int row = 1; row <= rows; ++row) {
      if (row > 1) text += '\n';
      text += trimRight(rowText(row));
    }
    return text;
  }
  // The emulator with its callbacks; what counts from here on is what the program asks for.
  void startEmulator() {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::onOutput, this);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = &Impl::onTermProp,
        .bell = &Impl::onBell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
    // The reset announces its own defaults; what counts is what the program asks for.
    cursorVisible = true;
    cursorShape = SeenCursorShape::Default;
    altScreen = false;
  }

  // A new pty of the session's size, its modes recorded before the child can change anything;
  // the slave side, or -1 (and a test failure).
  int openTerminal(bool nonBlocking) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    int slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
      return -1;
    }
    tcgetattr(slave, &startModes);
    if (nonBlocking) setNonBlocking(slave);  // the flag is the open terminal's, shared by 0, 1, 2
    return slave;
  }

  // The program's pid as the session leader sends it, -1 (and a test failure) when none came.
  static pid_t programPid(int pidPipe) {
    pid_t program = -1;
    ssize_t got = -1;
    do {
      got = ::read(pidPipe, &program, sizeof program);
    } while (got < 0 && errno == EINTR);
    close(pidPipe);
    if (got != static_cast<ssize_t>(sizeof program)) {
      ADD_FAILURE() << "the program did not start";
      return -1;
    }
    return program;
  }

  // The program on a new pty under a session leader; when that cannot be done the session counts
  // as ended.
  void startProgram(const SessionOptions& options) {
    std::vector<std::string> argv = defaultCommand(options.command);
    std::vector<std::string> environment = cleanEnvironment(options.term, options.extraEnvironment);
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(environment);
    reaped = true;  // until the program runs
    const int slave = openTerminal(options.nonBlocking);
    if (slave < 0) return;
    int pidPipe[2];
    if (pipe2(pidPipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
      close(slave);
      return;
    }
    const pid_t forked = fork();
    if (forked == 0) {
      close(master);
      close(pidPipe[0]);
      if (login_tty(slave) != 0) _exit(126);
      runAsShell(pidPipe[1], argvPointers, envPointers);
    }
    close(slave);
    close(pidPipe[1]);
    if (forked < 0) {
      ADD_FAILURE() << "fork failed: " << std::strerror(errno);
      close(pidPipe[0]);
      return;
    }
    leader = forked;
    reaped = false;
    pid = programPid(pidPipe[0]);
    masterOpen = true;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    setNonBlocking(master);
  }
};

VtermSession::VtermSession(const SessionOptions& options) : impl_(new Impl) {
  impl_->rows = options.rows;
  impl_->columns = options.columns;
  impl_->latin1 = options.latin1Terminal;
  impl_->startEmulator();
  impl_->startProgram(options);
}

VtermSession::~VtermSession() {
  Impl& self = *impl_;
  if (self.leader > 0 && !self.reaped) {
    if (self.pid > 0) kill(self.pid, SIGKILL);
    kill(self.leader, SIGKILL);
    int status = 0;
    while (waitpid(self.leader, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (self.master >= 0) close(self.master);
  if (self.vt) vterm_free(self.vt);
  delete impl_;
}

void VtermSession::type(std::string_view bytes) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!bytes.empty()) {
    if (!self.masterOpen) {
      ADD_FAILURE() << "typing into a terminal the program has closed";
      return;
    }
    const ssize_t written = ::write(self.master, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) {
      ADD_FAILURE() << "writing to the terminal failed: " << std::strerror(errno);
      return;
    }
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program takes no input";
      return;
    }
    // The program may be blocked writing; keep reading while the input buffer is full.
    self.pump(10);
  }
}

bool VtermSession::waitForText(std::string_view utf8, std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (self.screenText().find(utf8) != std::string::npos) return true;
    if (Clock::now() >= deadline) return false;
    if (!self.masterOpen && self.reaped) return false;
    self.pump(std::min(millisecondsUntil(deadline), 100));
    // Take everything that is already there before looking again.
    while (self.pump(0)) {
    }
  }
}

void VtermSession::waitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  auto lastByte = Clock::now();
  for (;;) {
    const auto quietEnd = lastByte + quiet;
    const auto now = Clock::now();
    if (now >= quietEnd || now >= deadline) return;
    if (!self.masterOpen) {
      if (self.reaped) return;  // nothing more can come
    }
    if (self.pump(millisecondsUntil(std::min(quietEnd, deadline)))) lastByte = Clock::now();
  }
}

int VtermSession::waitExit(std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  while (!(self.reaped && !self.masterOpen)) {
    if (Clock::now() >= deadline) break;
    self.pump(std::min(millisecondsUntil(deadline), 50));
    if (self.reaped && self.masterOpen) {
      // Gone; take what is still on its way. The kernel hands pty output to the master
      // asynchronously, so an empty read now does not mean the end: wait for EIO, which comes once
      // the last holder of the terminal has closed it and everything has been read.
      const auto drainDeadline = Clock::now() + std::chrono::seconds(2);
      while (self.masterOpen && Clock::now() < drainDeadline) self.pump(50);
      break;
    }
  }
  return self.reaped ? self.exitStatus : -1;
}

bool VtermSession::waitForKeyWait(std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  int pauseMs = 1;  // the next look, later while nothing changes
  for (;;) {
    while (self.pump(0)) pauseMs = 1;
    if (self.reaped || !self.masterOpen) return waitExit(std::chrono::duration_cast<milliseconds>(
                                                   std::max(deadline - Clock::now(), Clock::duration{}))) != -1;
    const std::optional<bool> unread = self.typedBytesUnread();
    const Activity activity = self.pid > 0 ? activityOf(self.pid) : Activity::Unknown;
    if (!unread || activity == Activity::Unknown) {
      // No view into the program here: silence is the best sign left.
      waitQuiet(milliseconds(100), std::chrono::duration_cast<milliseconds>(
                                       std::max(deadline - Clock::now(), Clock::duration{})));
      return Clock::now() < deadline;
    }
    // What it wrote before it went to sleep may still be on its way: read once more.
    if (!*unread && activity == Activity::AwaitsInput && !self.pump(0)) return true;
    if (Clock::now() >= deadline) return false;
    if (self.pump(std::min(pauseMs, millisecondsUntil(deadline)))) {
      pauseMs = 1;
    } else {
      pauseMs = std::min(pauseMs * 2, 16);
    }
  }
}

bool VtermSession::waitUntil(const std::function<bool(const VtermSession&)>& condition,
                             std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition(*this)) return true;
    if (Clock::now() >= deadline) return false;
    if (!self.masterOpen && self.reaped) return condition(*this);
    self.pump(std::min(millisecondsUntil(deadline), 100));
    while (self.pump(0)) {
    }
  }
}

bool VtermSession::waitStopped(std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  while (!self.reaped && Clock::now() < deadline) {
    if (self.pid > 0 && processState(self.pid) == 'T') return true;
    self.pump(5);
  }
  return false;
}

int VtermSession::typeUntilExit(std::string_view bytes, std::chrono::milliseconds timeout) {
  Impl& self = *impl_;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    self.checkChild();
    if (self.reaped || !self.masterOpen) break;
    // The program may end at any byte; a failed write only means it has gone.
    if (::write(self.master, bytes.data(), bytes.size()) < 0 && errno != EAGAIN && errno != EINTR) break;
    const int status = waitExit(std::min(milliseconds(100), std::chrono::duration_cast<milliseconds>(
                                                                deadline - Clock::now())));
    if (status != -1) return status;
  }
  return waitExit(std::chrono::duration_cast<milliseconds>(std::max(deadline - Clock::now(), Clock::duration{})));
}

bool VtermSession::exited() const {
  impl_->checkChild();
  return impl_->reaped;
}

std::string VtermSession::rowText(int row) const { return impl_->rowText(row); }

std::string VtermSession::screenText() const { return impl_->screenText(); }

std::vector<std::string> VtermSession::screenRows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= impl_->rows; ++row) rows.push_back(trimRight(impl_->rowText(row)));
  return rows;
}

ScreenCellView VtermSession::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, column - 1}, &raw);
  ScreenCellView view;
  if (raw.chars[0] == 0 || raw.chars[0] == static_cast<std::uint32_t>(-1)) {
    view.text = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) view.text += encodeUtf8(raw.chars[i]);
  }
  view.bold = raw.attrs.bold != 0;
  view.blink = raw.attrs.blink != 0;
  view.foreground = pcColour(raw.fg, true, view.bold);
  view.background = pcColour(raw.bg, false, false);
  if (raw.attrs.reverse) std::swap(view.foreground, view.background);
  return view;
}

int VtermSession::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(impl_->state, &position);
  return position.row + 1;
}

int VtermSession::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(impl_->state, &position);
  return position.col + 1;
}

bool VtermSession::cursorVisible() const { return impl_->cursorVisible; }
SeenCursorShape VtermSession::cursorShape() const { return impl_->cursorShape; }
bool VtermSession::altScreen() const { return impl_->altScreen; }
int VtermSession::bellCount() const { return impl_->bells; }
int VtermSession::lastCursorStyleRequest() const { return impl_->lastCursorStyle; }
std::string VtermSession::terminalModeChanges() const {
  termios now{};
  if (impl_->master < 0 || tcgetattr(impl_->master, &now) != 0) return "terminal modes unreadable";
  const termios& start = impl_->startModes;
  std::ostringstream changes;
  changes << std::hex;
  const auto flag = [&](const char* name, tcflag_t before, tcflag_t after) {
    if (before != after) changes << name << " " << before << " -> " << after << "; ";
  };
  flag("iflag", start.c_iflag, now.c_iflag);
  flag("oflag", start.c_oflag, now.c_oflag);
  flag("cflag", start.c_cflag, now.c_cflag);
  flag("lflag", start.c_lflag, now.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (start.c_cc[i] != now.c_cc[i]) {
      changes << "c_cc[" << std::dec << i << std::hex << "] " << int{start.c_cc[i]} << " -> " << int{now.c_cc[i]}
              << "; ";
    }
  }
  return changes.str();
}

const std::string& VtermSession::output() const { return impl_->output; }
int VtermSession::rows() const { return impl_->rows; }
int VtermSession::columns() const { return impl_->columns; }

void VtermSession::resize(int rows, int columns) {
  Impl& self = *impl_;
  self.rows = rows;
  self.columns = columns;
  vterm_set_size(self.vt, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (self.master >= 0) ioctl(self.master, TIOCSWINSZ, &size);
}

void VtermSession::closeTerminal() {
  Impl& self = *impl_;
  if (self.master >= 0) close(self.master);
  self.master = -1;
  self.masterOpen = false;
}

void VtermSession::signal(int signalNumber) {
  if (impl_->pid > 0 && !impl_->reaped) kill(impl_->pid, signalNumber);
}

int VtermSession::pid() const { return impl_->pid; }
