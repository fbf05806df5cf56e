// The line editor: one typed line of up to 255 characters, echoed on the screen and edited with the
// PC editing keys. The entry occupies consecutive cells from where it started; the cursor never
// stays in the full-row state while a key is awaited.
#include <string>

#include "key_input.h"
#include "line_input.h"
#include "screen_model.h"

namespace {

// Ctrl+letter codes with their own action; the other codes below 32 are typed characters.
constexpr std::uint8_t kCtrlB = 2;   // word back
constexpr std::uint8_t kCtrlC = 3;   // break
constexpr std::uint8_t kCtrlE = 5;   // delete to the end
constexpr std::uint8_t kCtrlF = 6;   // word on
constexpr std::uint8_t kCtrlG = 7;   // bell
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kCtrlJ = 10;  // nothing
constexpr std::uint8_t kCtrlK = 11;  // home
constexpr std::uint8_t kCtrlL = 12;  // bell
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kCtrlN = 14;  // end
constexpr std::uint8_t kCtrlR = 18;  // insert mode
constexpr std::uint8_t kCtrlT = 20;  // function-key line
constexpr std::uint8_t kCtrlU = 21;  // delete all
constexpr std::uint8_t kCtrlBackslash = 28;  // right
constexpr std::uint8_t kCtrlBracket = 29;    // left
constexpr std::uint8_t kCtrlCaret = 30;      // bell
constexpr std::uint8_t kCtrlUnderscore = 31; // bell
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

constexpr int kTabWidth = 8;

// The entry being typed and where it stands on the screen.
struct Entry {
  std::string text;
  std::size_t position = 0;  // the edit position, 0..text.size()
  bool insertMode = false;
  int startRow = 1;          // screen place of character 0; moves up when the region scrolls
  int startColumn = 1;
};

bool isWordCharacter(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The typed characters among the codes below 32.
bool isTypedControl(std::uint8_t c) {
  return c == 1 || c == 4 || (c >= 15 && c <= 17) || c == 19 || (c >= 22 && c <= 26);
}

// Screen place of the cell for entry index `index`.
void placeOf(const Entry& entry, std::size_t index, int& row, int& column) {
  const long cell = static_cast<long>(entry.startColumn - 1) + static_cast<long>(index);
  row = entry.startRow + static_cast<int>(cell / kColumns);
  column = static_cast<int>(cell % kColumns) + 1;
  if (row > kRows) row = kRows;  // only reachable from an entry started on row 50
  if (row < 1) row = 1;
}

void moveCursorTo(const Entry& entry, std::size_t index) {
  ConsoleState& screen = consoleState();
  placeOf(entry, index, screen.row, screen.column);
}

// Writes one cell of the entry at the cursor; a line end in the full-row state scrolls the region
// on row 49, which moves the entry's start up with the rows.
void writeEntryCell(Entry& entry, std::uint8_t character) {
  ConsoleState& screen = consoleState();
  if (screen.column == kFullRow && screen.row >= kScrollBottom) --entry.startRow;
  writeCharacter(character);
}

// The cursor never stays behind a character in column 80: it goes on to column 1 of the next row,
// writing that cell again.
void leaveFullRow(Entry& entry, std::size_t nextIndex) {
  ConsoleState& screen = consoleState();
  if (screen.column != kFullRow) return;
  const std::uint8_t cell =
      nextIndex < entry.text.size() ? static_cast<std::uint8_t>(entry.text[nextIndex]) : std::uint8_t{' '};
  writeEntryCell(entry, cell);
  screen.column = 1;
}

// Brings the screen up to date from `first` (the first changed character), blanking the cells of
// the `oldLength - size` characters the entry lost, and puts the cursor at the edit position.
void showFrom(Entry& entry, std::size_t first, std::size_t oldLength) {
  moveCursorTo(entry, first);
  const std::size_t end = std::max(entry.text.size(), oldLength);
  for (std::size_t i = first; i < end; ++i) {
    writeEntryCell(entry, i < entry.text.size() ? static_cast<std::uint8_t>(entry.text[i]) : std::uint8_t{' '});
  }
  leaveFullRow(entry, end);
  moveCursorTo(entry, entry.position);
}

void moveTo(Entry& entry, std::size_t position) {
  entry.position = position;
  moveCursorTo(entry, position);
}

// A typed character at the edit position; false (and nothing changed) when the entry is full.
bool typeCharacter(Entry& entry, std::uint8_t character) {
  const std::size_t oldLength = entry.text.size();
  const std::size_t at = entry.position;
  const bool grows = entry.insertMode || at == oldLength;
  if (grows && oldLength >= kMaxEntryLength) return false;
  if (entry.insertMode) {
    entry.text.insert(at, 1, static_cast<char>(character));
  } else if (at < oldLength) {
    entry.text[at] = static_cast<char>(character);
  } else {
    entry.text.push_back(static_cast<char>(character));
  }
  entry.position = at + 1;
  showFrom(entry, at, oldLength);
  return true;
}

void erase(Entry& entry, std::size_t from, std::size_t count, std::size_t newPosition) {
  const std::size_t oldLength = entry.text.size();
  entry.text.erase(from, count);
  entry.position = newPosition;
  showFrom(entry, from, oldLength);
}

void backspace(Entry& entry) {
  if (entry.text.empty()) return;
  if (entry.position == 0) {
    erase(entry, 0, 1, 0);
  } else {
    erase(entry, entry.position - 1, 1, entry.position - 1);
  }
}

void tab(Entry& entry) {
  const std::size_t blanks = kTabWidth - entry.position % kTabWidth;
  for (std::size_t i = 0; i < blanks; ++i) {
    if (!typeCharacter(entry, ' ')) {
      ringBell();  // once for the key
      return;
    }
  }
}

std::size_t wordBack(const Entry& entry) {
  std::size_t at = entry.position;
  const auto word = [&](std::size_t i) { return isWordCharacter(static_cast<std::uint8_t>(entry.text[i])); };
  while (at > 0 && !word(at - 1)) --at;
  while (at > 0 && word(at - 1)) --at;
  return at;
}

std::size_t wordOn(const Entry& entry) {
  std::size_t at = entry.position;
  const auto word = [&](std::size_t i) { return isWordCharacter(static_cast<std::uint8_t>(entry.text[i])); };
  while (at < entry.text.size() && word(at)) ++at;
  while (at < entry.text.size() && !word(at)) ++at;
  return at;
}

// The edit position to the end, so the cursor stands behind the last character, then the end.
[[noreturn]] void breakOff(Entry& entry) {
  moveTo(entry, entry.text.size());
  interruptRun();
}

enum class Outcome { Continue, Accept };

// What each editing code does, one case a code. It stays whole: it is the table of the editing
// keys, read best in one piece.
Outcome actOnCharacter(Entry& entry, std::uint8_t code) {
  switch (code) {
    case kEnter:
      entry.insertMode = false;
      return Outcome::Accept;
    case kBackspace:
      backspace(entry);
      break;
    case kTab:
      tab(entry);
      break;
    case kCtrlBracket:
      entry.insertMode = false;
      if (entry.position > 0) moveTo(entry, entry.position - 1);
      break;
    case kCtrlBackslash:
      entry.insertMode = false;
      if (entry.position < entry.text.size()) {
        moveTo(entry, entry.position + 1);
      } else if (!typeCharacter(entry, ' ')) {
        ringBell();
      }
      break;
    case kCtrlK:
      entry.insertMode = false;
      moveTo(entry, 0);
      break;
    case kCtrlN:
      entry.insertMode = false;
      moveTo(entry, entry.text.size());
      break;
    case kCtrlB:
      entry.insertMode = false;
      moveTo(entry, wordBack(entry));
      break;
    case kCtrlF:
      entry.insertMode = false;
      moveTo(entry, wordOn(entry));
      break;
    case kCtrlE:
      entry.insertMode = false;
      erase(entry, entry.position, entry.text.size() - entry.position, entry.position);
      break;
    case kEsc:
    case kCtrlU:
      entry.insertMode = false;
      erase(entry, 0, entry.text.size(), 0);
      break;
    case kCtrlR:
      entry.insertMode = !entry.insertMode;
      break;
    case kCtrlT:
      switchFunctionKeyLine(!consoleFunctionKeyLineShown());
      break;
    case kCtrlC:
      breakOff(entry);
    case kCtrlJ:
      entry.insertMode = false;
      break;
    case kCtrlG:
    case kCtrlL:
    case kCtrlCaret:
    case kCtrlUnderscore:
      ringBell();
      break;
    default:
      if (code >= 32 || isTypedControl(code)) {
        if (!typeCharacter(entry, code)) ringBell();
      }
      // Ctrl+@ (0) does nothing
      break;
  }
  return Outcome::Continue;
}

Outcome actOnKey(Entry& entry, const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return actOnCharacter(entry, key.code);
    case KeyName::Left:
      return actOnCharacter(entry, kCtrlBracket);
    case KeyName::Right:
      return actOnCharacter(entry, kCtrlBackslash);
    case KeyName::Home:
      return actOnCharacter(entry, kCtrlK);
    case KeyName::End:
      return actOnCharacter(entry, kCtrlN);
    case KeyName::CtrlLeft:
      return actOnCharacter(entry, kCtrlB);
    case KeyName::CtrlRight:
      return actOnCharacter(entry, kCtrlF);
    case KeyName::CtrlEnd:
      return actOnCharacter(entry, kCtrlE);
    case KeyName::Insert:
      return actOnCharacter(entry, kCtrlR);
    case KeyName::Delete:
      if (entry.position < entry.text.size()) erase(entry, entry.position, 1, entry.position);
      break;
    case KeyName::CtrlBreak:
      breakOff(entry);
    case KeyName::Function:
      if (key.modifier != KeyModifier::None) ringBell();
      break;
    case KeyName::Up:
    case KeyName::Down:
    case KeyName::PageUp:
    case KeyName::PageDown:
    case KeyName::CtrlHome:
    case KeyName::CtrlPageUp:
    case KeyName::CtrlPageDown:
    case KeyName::ShiftTab:
    case KeyName::AltCharacter:
      ringBell();
      break;
    case KeyName::Unknown:
      break;
  }
  return Outcome::Continue;
}

// Standard input is a file or pipe: a line ends at LF, at CR or at CR LF, as a key read from the
// stream does; the characters are echoed as typed and only Ctrl+C and Tab keep their meaning (a
// tab-separated file reads as typed with the Tab key).
std::string readStreamLine(Entry& entry) {
  for (;;) {
    const std::optional<Key> key = nextKey();
    if (!key) raiseRunError(kInputPastEnd);
    if (key->name != KeyName::Character) continue;
    const std::uint8_t code = key->code;
    if (code == kLineFeed) return entry.text;
    if (code == kCarriageReturn) {
      takeTypedAheadIf(characterKey(kLineFeed));
      return entry.text;
    }
    if (code == kCtrlC) breakOff(entry);
    if (code == kTab) {
      tab(entry);  // blanks beyond 255 are dropped; the bell is silent without a terminal
    } else if (entry.text.size() < kMaxEntryLength) {
      typeCharacter(entry, code);  // more are dropped silently
    }
  }
}

}  // namespace

std::string editLine() {
  ConsoleState& screen = consoleState();
  if (screen.column == kFullRow) {
    // The entry starts inside a row: a line end, the cell there written blank.
    writeCharacter(' ');
    screen.column = 1;
  }
  Entry entry;
  entry.startRow = screen.row;
  entry.startColumn = screen.column;

  if (linesFromStream()) return readStreamLine(entry);

  for (;;) {
    screen.cursorShape = entry.insertMode ? CursorShape::Block : CursorShape::Underline;
    const std::optional<Key> key = nextKey();
    screen.cursorShape = CursorShape::Hidden;
    if (!key) raiseRunError(kInputPastEnd);
    if (actOnKey(entry, *key) == Outcome::Accept) return entry.text;
  }
}
