// The console's calls to its display, through the hooks the program gave at the start.
#include "display_backend.h"

namespace {

// Borrowed, not owned: only the address is kept, so the display must outlive every later call
// here. Null means no display, which each forwarder checks before using a hook.
const ConsoleDisplay* shownOn = nullptr;

}  // namespace

void showConsoleOn(const ConsoleDisplay& display) { shownOn = &display; }

DisplayKind displayKind() { return shownOn != nullptr ? shownOn->kind() : DisplayKind::None; }

// Without a display this succeeds, unlike the other bool hooks, so a scripted run does not get
// error 5.
bool provideTextMode() { return shownOn == nullptr || shownOn->provideTextMode(); }

void presentScreen() {
  if (shownOn != nullptr) shownOn->presentScreen();
}

void dumpScreen() {
  if (shownOn != nullptr) shownOn->dumpScreen();
}

// With no display, false reports the end of input at once and `keys` stays untouched.
bool readKeysFromDisplay(std::vector<Key>& keys) { return shownOn != nullptr && shownOn->readKeys(keys); }

void discardDisplayInput() {
  if (shownOn != nullptr) shownOn->discardInput();
}

bool inputIsTerminal() { return shownOn != nullptr && shownOn->inputIsTerminal(); }

bool waitForAnyKey() { return shownOn != nullptr && shownOn->waitForAnyKey(); }

void writeErrorLine(std::string_view text, bool cp437) {
  if (shownOn != nullptr) shownOn->writeErrorLine(text, cp437);
}

void displayBell() {
  if (shownOn != nullptr) shownOn->bell();
}

// The pointer stays set, so writeErrorLine still reaches its hook afterwards.
void stopDisplay() {
  if (shownOn != nullptr) shownOn->stop();
}

bool inputAndOutputAreTerminal() { return shownOn != nullptr && shownOn->inputAndOutputAreTerminal(); }
