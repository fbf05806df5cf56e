// What the terminal backend writes: the screen state brought to the terminal once per key wait
// (only the cells that changed), the message of a window too small, the screen as text on a
// stream, the line on standard error and the bell. A write that fails ends the program.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "terminal_backend.h"
#include "terminal_signals.h"

namespace {

int shownRows() { return backend.rows > 0 ? backend.rows : kRows; }

int shownColumns() { return backend.columns > 0 ? backend.columns : kColumns; }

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

// The bell of the keys taken since the last read, at most once per batch.
void appendBell(std::string& out) {
  if (backend.bellPending && !backend.bellSentForBatch) {
    out.push_back('\a');
    backend.bellSentForBatch = true;
  }
  backend.bellPending = false;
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

}  // namespace

void sendToTerminal(const std::string& bytes) {
  if (backend.outputBroken || bytes.empty()) return;
  if (!writeAll(kOutput, bytes.data(), bytes.size())) endAfterOutputFailure(errno);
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
  sendToTerminal(backend.out);
}

void presentTerminalScreen() {
  if (backend.kind != DisplayKind::Terminal || backend.outputBroken || !restore.taken) return;
  takeSignalNews();
  const ConsoleState& screen = consoleState();
  // The report and the key prompt at the end after a failure must be seen: a window too small for
  // the screen shows as much of it as fits, down to the cursor, instead of its message.
  if (tooSmall() && screen.textModeSet && !screen.endingAfterFailure) {
    showTooSmallMessage();
    std::string bell;
    appendBell(bell);
    sendToTerminal(bell);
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
  // The end must give the terminal its own shape back: said to the restore before the frame that
  // sets a shape goes out, so that a signal right after it finds the restore complete.
  if (backend.view.shapeChanged && !backend.shapeWasChanged) {
    backend.shapeWasChanged = true;
    prepareLeaveBytes();
  }
  sendToTerminal(backend.out);
}

void dumpTerminalScreen() {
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
  sendToTerminal(text);
}

void writeTerminalErrorLine(std::string_view text, bool cp437) {
  std::array<char, kErrorLineCapacity>& line = backend.errorLine;
  constexpr std::string_view kStart = "wurzelix: ";
  std::size_t length = kStart.copy(line.data(), kStart.size());
  // Room for the widest form of every character and the line end; the rest is cut.
  for (const char c : text) {
    if (line.size() - length < kLongestForm + 1) break;
    if (cp437) {
      length += formInSet(static_cast<std::uint8_t>(c), backend.charset, line.data() + length);
    } else {
      line[length++] = c;
    }
  }
  line[length++] = '\n';
  writeAll(kError, line.data(), length);
}

void ringTerminalBell() {
  if (backend.kind == DisplayKind::Terminal) backend.bellPending = true;
}
