// Any template with any items through formatPicture, written on the virtual screen: no crash, no undefined
// behaviour, only errors 5 and 13, and the cursor on the screen afterwards. The root-row template
// with any root number and any finite parts never fails and writes its literal text around three
// fields that grow by at most five characters each.
//
// Input: a mode byte (bit 7: the root-row template; else the number of items, 0..7), the start
// row and column, then either the three root-row items (2 + 8 + 8 bytes) or, per item, a kind byte
// and its value (even: 2 bytes, odd: 8 bytes), and the rest is the template.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "screen_model.h"
#include "numtext.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t byte() { return at < size ? data[at++] : std::uint8_t{0}; }
  std::int16_t int16() {
    const std::uint16_t low = byte();
    return static_cast<std::int16_t>(low | static_cast<std::uint16_t>(byte() << 8));
  }
  // The program stores finite doubles only: an infinity or NaN pattern keeps its significand and
  // gets the largest finite exponent.
  double finiteDouble() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
    constexpr std::uint64_t kExponent = 0x7FF0000000000000;
    if ((bits & kExponent) == kExponent) bits &= ~(std::uint64_t{1} << 52);
    const double value = std::bit_cast<double>(bits);
    check(std::isfinite(value));
    return value;
  }
  std::string_view rest() const {
    return {reinterpret_cast<const char*>(data) + at, size - std::min(at, size)};
  }
};

const std::string_view kRootRowPicture =
    "    x0##                 ##########.######       #########.###### * i";

long cellNumber() {
  const ConsoleState& screen = consoleState();
  return static_cast<long>(screen.row - 1) * kColumns + screen.column - 1;
}

std::string cellText(long first, long count) {
  std::string text;
  for (long cell = first; cell < first + count; ++cell) {
    text += static_cast<char>(
        consoleState().cells[static_cast<std::size_t>(cell / kColumns)][static_cast<std::size_t>(cell % kColumns)]
            .character);
  }
  return text;
}

void checkCursorInRange() {
  const ConsoleState& screen = consoleState();
  check(screen.row >= 1 && screen.row <= kRows);
  check(screen.column >= 1 && screen.column <= kFullRow);
}

// One table row as showRoots writes it, at column 4 of a row that leaves room for two more rows.
void rootRow(Reader& in) {
  const int row = 1 + in.byte() % (kScrollBottom - 2);
  const std::vector<PictureItem> items{in.int16(), in.finiteDouble(), in.finiteDouble()};
  locate(row, 4);
  const long first = cellNumber();
  putTextByCharacter(formatPicture(kRootRowPicture, items));  // raises nothing for these items
  const long written = cellNumber() - first;
  check(written >= static_cast<long>(kRootRowPicture.size()));
  check(written <= static_cast<long>(kRootRowPicture.size()) + 3 * 5);
  const std::string text = cellText(first, written);
  check(text.starts_with("    x0"));
  check(text.ends_with(" * i"));
  check(text.find_first_not_of(" x0123456789.-%D+*i") == std::string::npos);
  checkCursorInRange();
}

void anyPicture(Reader& in, int count) {
  ConsoleState& screen = consoleState();
  screen.row = 1 + in.byte() % kRows;
  screen.column = 1 + in.byte() % kFullRow;
  std::vector<PictureItem> items;
  for (int i = 0; i < count; ++i) {
    if (in.byte() % 2 == 0) {
      items.emplace_back(in.int16());
    } else {
      items.emplace_back(in.finiteDouble());
    }
  }
  try {
    putTextByCharacter(formatPicture(in.rest(), items));
  } catch (const RunError& error) {
    check(error.number == kIllegalFunctionCall || error.number == kTypeMismatch);
  }
  checkCursorInRange();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  resetConsole();
  setTextMode(kColumns, kRows);
  Reader in{data, size, 1};
  if (data[0] & 0x80) {
    rootRow(in);
  } else {
    anyPicture(in, data[0] % 8);
  }
  return 0;
}
