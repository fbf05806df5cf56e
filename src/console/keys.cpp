// PLACEHOLDER until the key decoder lands.
#include "console_internal.h"
std::size_t decodeKeys(std::string_view, bool, std::vector<Key>&) { return 0; }
