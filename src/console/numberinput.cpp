// PLACEHOLDER until the number input lands.
#include "console_internal.h"
std::optional<double> parseNumber(std::string_view, NumberTarget) { return 0.0; }
double inputNumber(std::string_view, NumberTarget) { return 0.0; }
