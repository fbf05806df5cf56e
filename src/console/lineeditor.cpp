// PLACEHOLDER until the line editor lands.
#include "console_internal.h"
std::string editLine() { return {}; }
