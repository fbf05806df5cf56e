// The terminal's restore and the signal handlers that use it: what a handler may touch is plain
// data, made ready before a handler can run; everything here is async-signal-safe where a handler
// calls it. The normal end, exit() and every signal that ends or stops the program give the
// terminal back through leaveTerminal.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string>

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kError = 2;
constexpr std::size_t kRestoreCapacity = 160;

// What the signal handlers touch: plain data, made ready before a handler can run.
struct RestoreData {
  volatile sig_atomic_t taken = 0;    // the terminal is in the program's modes
  volatile sig_atomic_t resized = 0;  // SIGWINCH came
  volatile sig_atomic_t resumed = 0;  // SIGCONT came: everything shown may be gone
  volatile sig_atomic_t reentered = 0;  // the modes were set again: cursor hidden, own shape
  bool haveTermios = false;
  termios saved{};
  termios raw{};
  char leave[kRestoreCapacity] = {};
  volatile std::size_t leaveLength = 0;
  // The request for the size found at start, sent after the leave bytes only while the window still
  // has the 80 x 50 the program asked for: a window resized by hand keeps its size.
  char sizeBack[kRestoreCapacity] = {};
  volatile std::size_t sizeBackLength = 0;
  char enter[kRestoreCapacity] = {};
  std::size_t enterLength = 0;
  int wakeRead = -1;  // the handlers write a byte here so that a waiting poll wakes up
  int wakeWrite = -1;
};

extern RestoreData restore;

// Writes everything, waiting on a non-blocking descriptor until it takes more. `stallMs` bounds a
// wait in which nothing can be written (-1: as long as it takes, as a blocking write would).
bool writeAll(int fd, const char* data, std::size_t length, int stallMs = -1);

// The terminal back in the modes it came with (the leave bytes, then the saved modes); idempotent.
void leaveTerminal(int stallMs = -1);
// The same with `bytes` in place of the leave bytes; they must give back every mode those do.
void leaveTerminalWith(const char* bytes, std::size_t length, int stallMs = -1);

// The program's modes and the enter bytes again.
void enterTerminal(int stallMs = -1);

// Copies `bytes` into a buffer the handlers read, with the handled signals held back meanwhile.
void setRestoreBytes(char* buffer, std::size_t capacity, const std::string& bytes, volatile std::size_t* length);

// The handlers of every signal that ends or stops the program, of SIGCONT and (`watchResize`) of
// SIGWINCH, on a stack of their own; and the restore at exit().
void installSignalHandlers(bool watchResize);
