// Key input: the queue of keys typed ahead, filled from the display or by a script, and the
// single-key reading on top of it.
#include <string>

#include "display_backend.h"
#include "key_input.h"
#include "screen_model.h"

namespace {

// Character 253 (the superscript two of code page 437) never answers a single-key wait: a key that
// gives it is passed over like a key the console does not know, and the wait goes on.
constexpr std::uint8_t kPassedOverCharacter = 253;

}  // namespace

std::optional<std::uint8_t> keyCharacter(const Key& key) {
  switch (key.name) {
    case KeyName::Character:
      return key.code;
    case KeyName::Unknown:
      return std::nullopt;
    default:
      return std::uint8_t{0};
  }
}

void scriptKeys(std::span<const Key> keys) {
  consoleState().typedAhead.append(keys);
}

void runAtNextKeyWait(void (*task)()) { consoleState().beforeKeyWait = task; }

std::optional<Key> nextKey() {
  presentScreen();
  if (void (*task)() = consoleState().beforeKeyWait) {
    consoleState().beforeKeyWait = nullptr;
    task();
  }
  KeyQueue& typedAhead = consoleState().typedAhead;
  if (typedAhead.empty()) {
    std::vector<Key> keys;
    if (displayKind() == DisplayKind::None || !readKeysFromDisplay(keys)) return std::nullopt;
    typedAhead.append(keys);
    if (typedAhead.empty()) return nextKey();
  }
  const Key key = typedAhead.front();
  typedAhead.pop();
  return key;
}

void discardTypedAhead() {
  consoleState().typedAhead.clear();
  if (displayKind() == DisplayKind::Terminal) {
    discardDisplayInput();
  }
}

bool takeTypedAheadIf(const Key& key) {
  KeyQueue& typedAhead = consoleState().typedAhead;
  if (typedAhead.empty() || typedAhead.front() != key) return false;
  typedAhead.pop();
  return true;
}

bool linesFromStream() { return displayKind() == DisplayKind::Stream && !inputIsTerminal(); }

void ringBell() { displayBell(); }

std::string readKey() {
  if (displayKind() == DisplayKind::Stream) dumpScreen();
  for (;;) {
    const std::optional<Key> key = nextKey();
    if (!key) return std::string(1, kEsc);  // the end of input ends the program as Esc does
    const std::optional<std::uint8_t> character = keyCharacter(*key);
    if (!character || *character == kPassedOverCharacter) continue;
    if (linesFromStream() && (*character == '\r' || *character == '\n')) {
      if (*character == '\r') takeTypedAheadIf(characterKey('\n'));  // CR LF from a stream is one Enter
      return std::string(1, '\r');
    }
    return std::string(1, static_cast<char>(*character));
  }
}
