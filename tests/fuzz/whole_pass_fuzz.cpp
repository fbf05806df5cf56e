// Any bytes as keys through the whole program on the virtual screen: passes as long as the keys
// last, with findRoots on whatever polynomial they give. The run ends with Esc at the question,
// with the end of the keys (error 62), a break (Ctrl+C), or an arithmetic error of the root finder
// (6); every other error, a crash, undefined behaviour or a hang is a finding.
//
// Input: the keys (fuzz_keys.h). The first time an error number comes up in a process, the
// polynomial is printed, so a run shows which inputs end that way.
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pass.h"
#include "failures.h"
#include "fuzz_keys.h"
#include "screen_model.h"

namespace {

void reportFirst(RunErrorNumber number) {
  static std::array<bool, 65536> seen{};
  if (seen[number]) return;
  seen[number] = true;
  const DialogueData& data = dialogueData();
  std::fprintf(stderr, "whole_pass: error %u first seen; degree %d, coefficients", number, data.degree);
  for (int k = std::min<int>(data.degree, kArrayCapacity - 1); k >= 0; --k) {
    std::fprintf(stderr, " %.17g", data.coefficients[static_cast<std::size_t>(k)]);
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetConsole();
  dialogueData() = DialogueData{};
  const std::vector<Key> keys = keysFromBytes(data, size);
  scriptKeys(keys);
  bool ended = false;
  try {
    runProgram();
    ended = true;
  } catch (const RunError& error) {
    check(error.number == kInputPastEnd || error.number == kOverflow);
    if (error.number != kInputPastEnd) reportFirst(error.number);
  } catch (const Interruption&) {
  }

  const ConsoleState& screen = consoleState();
  check(screen.row >= 1 && screen.row <= kRows);
  check(screen.column >= 1 && screen.column <= kFullRow);
  if (ended) {
    check(screen.column == 20 && screen.attribute == 0x07);
  }
  // No infinity or NaN is ever stored.
  const DialogueData& state = dialogueData();
  for (std::size_t k = 0; k < kArrayCapacity; ++k) {
    check(std::isfinite(state.coefficients[k]));
    check(std::isfinite(state.rootReal[k]) && std::isfinite(state.rootImag[k]));
  }
  return 0;
}
