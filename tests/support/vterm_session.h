// Runs the real binary on a pseudo-terminal and reads its screen back through libvterm, as a person
// at a terminal would see it. Waits are for output or text, never for a fixed time.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen_rows.h"

struct SessionOptions {
  int rows = 50;
  int columns = 80;
  std::string term = "xterm-256color";
  // "NAME=value", replacing a variable of that name; "NAME" alone removes it (TERM, LANG). The
  // program gets LANG=C.UTF-8 unless told otherwise.
  std::vector<std::string> extraEnvironment;
  std::vector<std::string> command;  // program and arguments; empty: the Wurzelix binary
  bool nonBlocking = false;  // the terminal comes with O_NONBLOCK set, as some parents leave it
  // The emulator reads the program's bytes as ISO 8859-1, one character each, as an xterm in an
  // 8-bit locale does; output() keeps the bytes as they came.
  bool latin1Terminal = false;
};

// One cell as libvterm shows it. Colours are PC colour numbers (0..15), -1 for the terminal's default.
struct ScreenCellView {
  std::string text;  // UTF-8 of the cell; " " for an erased cell
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
};

enum class SeenCursorShape { Default, Block, Underline, BarLeft };

class VtermSession {
 public:
  explicit VtermSession(const SessionOptions& options = {});
  ~VtermSession();  // kills the program if still running
  VtermSession(const VtermSession&) = delete;
  VtermSession& operator=(const VtermSession&) = delete;

  // Sends bytes to the program as typed keys.
  void type(std::string_view bytes);
  // Reads output until the screen contains `utf8` (anywhere), or until the timeout; true if seen.
  bool waitForText(std::string_view utf8, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until no byte came for `quiet` (after at least one read attempt).
  void waitQuiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the program waits for its next key: it has taken every byte typed, sleeps in
  // a wait for input that has no time limit, and everything it wrote is on the screen. Or until it
  // has exited. False at the timeout. What comes next depends on the next key alone, not on how
  // fast the program was.
  bool waitForKeyWait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the program has exited; returns its exit status (or 128 + signal), -1 when
  // it is still running at the timeout.
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until `condition` holds for the screen, or until the timeout; true if it held.
  bool waitUntil(const std::function<bool(const VtermSession&)>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads output until the program is stopped (by SIGSTOP, as /proc shows it); false at the timeout.
  bool waitStopped(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool exited() const;
  // Types `bytes` again and again until the program has exited; returns its exit status, -1 at the
  // timeout. For a wait whose start cannot be seen, such as the key prompt after a fatal error,
  // which drops the keys typed during its short pause.
  int typeUntilExit(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Screen as shown: row 1..rows, column 1..columns.
  std::string rowText(int row) const;  // UTF-8, all columns, erased cells as blanks
  std::string screenText() const;      // every row, trailing blanks removed, joined with '\n'
  std::vector<std::string> screenRows() const;  // rowText of every row, trailing blanks removed
  ScreenCellView cell(int row, int column) const;
  int cursorRow() const;     // 1-based
  int cursorColumn() const;  // 1-based
  bool cursorVisible() const;
  SeenCursorShape cursorShape() const;
  bool altScreen() const;
  int bellCount() const;
  // The parameter of the last cursor-style request (CSI Ps SP q) the program sent, -1 if none;
  // 0 asks for the terminal's own shape, which libvterm shows as a block.
  int lastCursorStyleRequest() const;
  // How the pty's modes (termios flags and control characters) differ from those it had before the
  // program started; empty when they are the same. Still readable after the program has ended.
  std::string terminalModeChanges() const;
  const std::string& output() const;  // every byte the program wrote

  int rows() const;
  int columns() const;

  // Changes the pty and the emulator size (the program gets SIGWINCH).
  void resize(int rows, int columns);
  // Sends a signal to the program.
  void signal(int signalNumber);
  // Closes the terminal under the program, as when its window is closed.
  void closeTerminal();
  int pid() const;

 private:
  struct Impl;
  Impl* impl_;
};

// Runs the binary with `input` on standard input (a pipe) and standard output a pipe; returns what
// it wrote and its exit status.
// Standard error is kept apart; the program runs in a session of its own, without a terminal.
struct PipedRun {
  std::string output;
  std::string errors;     // what it wrote to standard error
  int exitStatus = -1;    // or 128 + signal; -1 when it was killed at the timeout
  bool timedOut = false;
};
PipedRun runPiped(std::string_view input, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                  const std::vector<std::string>& command = {},
                  const std::vector<std::string>& extraEnvironment = {});
