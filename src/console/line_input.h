// The line input under inputNumber: the line editor and the conversion of a typed entry, open to
// the console's tests and the fuzz targets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console.h"

// Reads one edited line (at most 255 characters) at the cursor; Enter accepts it, Ctrl+C breaks off
// the program. The cursor is left where the edit position stood.
std::string editLine();

// The value of a typed entry; nullopt for bad text. Overflow raises error 6 and an unsuitable type
// mark error 13. For Integer16 the value is a whole number in -32768..32767. The double is the one
// nearest to the exact value, which the three-argument form also gives.
std::optional<double> parseNumber(std::string_view text, NumberTarget target);
std::optional<double> parseNumber(std::string_view text, NumberTarget target, ExactNumber& exact);
