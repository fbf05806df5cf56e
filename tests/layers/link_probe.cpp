// Linked by the layer tests: whether a program that links what a module links gets the terminal.
// The terminal's entry is declared by hand, as code that tried to reach round its header would.
#include "console.h"

void startTerminal();

int main() { startTerminal(); }
