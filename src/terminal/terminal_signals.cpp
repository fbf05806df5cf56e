// The terminal's restore and the signal handlers: what runs when a signal ends or stops the program.
#include "terminal_signals.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console.h"

RestoreData restore;

bool writeAll(int fd, const char* data, std::size_t length, int stallMs) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, stallMs);
      if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
    } else {
      return false;  // EPIPE, EIO, ENOSPC: errno says which
    }
  }
  return true;
}

namespace {

constexpr int kHandlerStallMs = 1000;  // a signal handler gives up on output that takes nothing this long
constexpr std::size_t kSignalStackSize = 64 * 1024;

// The signals whose default action ends the process, besides the real-time ones. SIGPIPE is not
// among them: the program ignores it and sees a closed output as an error from write.
constexpr int kEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2, SIGALRM,   SIGTERM, SIGSTKFLT,
                                  SIGXCPU,   SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

// Wakes a waiting poll.
void wake() {
  if (restore.wakeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(restore.wakeWrite, &byte, 1);
  }
}

// The window has the size the program asked for. TIOCGWINSZ is a plain system call, safe in a
// handler.
bool windowHasAskedSize() {
  winsize size{};
  return ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_row == kRows && size.ws_col == kColumns;
}

// The line discipline has processed written bytes already; a handler does not wait for a stalled
// reader to take them before it sets the modes (`stallMs` >= 0 in a handler).
int modeTiming(int stallMs) { return stallMs < 0 ? TCSADRAIN : TCSANOW; }

void unblock(int signalNumber) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Every other signal is held back meanwhile, so that one restore is written whole. A fault raised
// by the program itself comes back at once with the default action: it ends there, never loops.
void onEndingSignal(int signalNumber) {
  const int savedErrno = errno;
  leaveTerminal(kHandlerStallMs);
  signal(signalNumber, SIG_DFL);  // then end by the signal as usual
  unblock(signalNumber);
  raise(signalNumber);
  errno = savedErrno;
}

void installHandler(int signalNumber, void (*handler)(int)) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting poll returns and sees the news
  sigaction(signalNumber, &action, nullptr);
}

// A signal that whoever started the program ignores (nohup, a shell's background job) stays ignored.
// The handler runs on a stack of its own, so that it also runs when the stack has overflowed.
void installEndingHandler(int signalNumber) {
  struct sigaction old{};
  if (sigaction(signalNumber, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_handler = onEndingSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigaction(signalNumber, &action, nullptr);
}

void installSignalStack() {
  static char stack[kSignalStackSize];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  sigaltstack(&alternate, nullptr);
}

void onStopSignal(int) {
  const int savedErrno = errno;
  const bool wasTaken = restore.taken;
  leaveTerminal(kHandlerStallMs);
  // SIGSTOP, not SIGTSTP again: the kernel drops a default SIGTSTP in an orphaned process group
  // (a program started straight on a terminal of its own), and the program would not stop.
  raise(SIGSTOP);  // stops here until SIGCONT
  if (wasTaken) {
    enterTerminal(kHandlerStallMs);
    restore.reentered = 1;
  }
  restore.resumed = 1;
  wake();
  errno = savedErrno;
}

void onContinueSignal(int) {
  const int savedErrno = errno;
  // Stopped from outside (SIGSTOP): the shell may have changed the modes meanwhile.
  if (restore.taken && restore.haveTermios) tcsetattr(kInput, TCSANOW, &restore.raw);
  restore.resumed = 1;
  wake();
  errno = savedErrno;
}

void onResizeSignal(int) {
  const int savedErrno = errno;
  restore.resized = 1;
  wake();
  errno = savedErrno;
}

void leaveAtExit() { leaveTerminal(); }

}  // namespace

// Every signal is held back meanwhile: a signal that ends the program while the restore is under
// way waits for it to finish and then finds nothing left to restore, and a handler's restore is
// never cut into by the normal one. So it runs exactly once, and whole, whichever comes first.
void leaveTerminal(int stallMs) { leaveTerminalWith(restore.leave, restore.leaveLength, stallMs); }

void leaveTerminalWith(const char* bytes, std::size_t length, int stallMs) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  if (restore.taken) {
    writeAll(kOutput, bytes, length, stallMs);
    if (restore.sizeBackLength > 0 && windowHasAskedSize()) {
      writeAll(kOutput, restore.sizeBack, restore.sizeBackLength, stallMs);
    }
    if (restore.haveTermios) tcsetattr(kInput, modeTiming(stallMs), &restore.saved);
    restore.taken = 0;
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void enterTerminal(int stallMs) {
  restore.taken = 1;  // first, so that a signal in between still restores
  if (restore.haveTermios) tcsetattr(kInput, modeTiming(stallMs), &restore.raw);
  writeAll(kOutput, restore.enter, restore.enterLength, stallMs);
}

// Copies `bytes` into a buffer the handlers read, with the handled signals held back meanwhile.
void setRestoreBytes(char* buffer, std::size_t capacity, const std::string& bytes, volatile std::size_t* length) {
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  const std::size_t n = std::min(bytes.size(), capacity);
  std::memcpy(buffer, bytes.data(), n);
  *length = n;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void installSignalHandlers(bool watchResize) {
  std::atexit(leaveAtExit);
  installSignalStack();
  for (const int signalNumber : kEndingSignals) installEndingHandler(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) installEndingHandler(signalNumber);
  // A stop from the keyboard, and a read or a write from the background (SIGTTIN, SIGTTOU), all
  // give the terminal back before the program stops. While the handler runs the three are held
  // back: its own restore, made from the background, then proceeds instead of stopping anew. So
  // are the ending signals: one that comes while the handler gives the terminal back or takes it
  // again ends the program after it, from modes the handler has left whole.
  for (const int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTSTP);
    sigaddset(&action.sa_mask, SIGTTIN);
    sigaddset(&action.sa_mask, SIGTTOU);
    for (const int ending : kEndingSignals) sigaddset(&action.sa_mask, ending);
    for (int ending = SIGRTMIN; ending <= SIGRTMAX; ++ending) sigaddset(&action.sa_mask, ending);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll returns and sees the news
    sigaction(signalNumber, &action, nullptr);
  }
  installHandler(SIGCONT, onContinueSignal);
  if (watchResize) installHandler(SIGWINCH, onResizeSignal);
}
