// PLACEHOLDER until the terminal backend lands: no display.
#include "console_internal.h"
// With no display, the console runs on its state alone: starting, presenting and stopping do
// nothing, text mode is granted, no keys arrive, and cp437ToUtf8 returns its bytes unchanged.
DisplayKind displayKind() { return DisplayKind::None; }
void startDisplay() {}
bool provideTextMode() { return true; }
void presentScreen() {}
void dumpScreen() {}
bool readKeysFromDisplay(std::vector<Key>&) { return false; }
void discardDisplayInput() {}
bool inputIsTerminal() { return false; }
void writeAfterRestore(std::string_view) {}
void displayBell() {}
void stopDisplay() {}
bool inputAndOutputAreTerminal() { return false; }
std::string cp437ToUtf8(std::string_view text) { return std::string(text); }
