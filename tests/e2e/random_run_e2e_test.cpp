// Random keys of a real terminal, typed into the real program, many runs with fixed seeds: it never
// crashes, never stops answering, ends with the status of the way it ended and gives the terminal
// back. Each burst of keys is followed by a wait until the program waits for the next key, not for
// some silence, so a seed types the same keys at the same prompts however fast the machine is (a
// resize, sent right after its burst, may still land anywhere in it). A failing run names its
// seed; WURZELIX_RANDOM_SEED=<n> replays just that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

#ifdef WURZELIX_SANITIZED
constexpr int kRuns = 40;  // the sanitizer build is several times slower
#else
constexpr int kRuns = 240;
#endif
constexpr int kShards = 24;
constexpr int kKeysPerRun = 2000;
constexpr int kKeysPerBurst = 40;

// What a terminal sends, weighted towards what moves a pass on: digits, signs, points and Enter.
const std::vector<std::pair<int, std::string>> kVocabulary = {
    {30, "0"}, {30, "1"}, {20, "2"}, {10, "3"}, {6, "5"}, {6, "9"}, {8, "-"}, {6, "."}, {3, "E"},
    {2, "D"}, {2, "&H"}, {2, "%"}, {2, " "}, {2, "x"}, {1, ","}, {1, "\xc3\xa4"},  // ä
    {40, "\r"}, {2, "\n"}, {3, "\x7f"}, {2, "\x08"}, {2, "\t"}, {1, "\x1b[Z"},
    {3, "\x1b[D"}, {3, "\x1b[C"}, {1, "\x1b[A"}, {1, "\x1b[B"}, {1, "\x1bOD"}, {1, "\x1bOC"},
    {2, "\x1b[H"}, {2, "\x1b[F"}, {1, "\x1b[1~"}, {1, "\x1b[4~"}, {2, "\x1b[2~"}, {2, "\x1b[3~"},
    {1, "\x1b[5~"}, {1, "\x1b[6~"}, {2, "\x1b[1;5D"}, {2, "\x1b[1;5C"}, {1, "\x1b[1;5F"},
    {1, "\x1b[1;5H"}, {1, "\x1b[1;5A"}, {1, "\x1b[1;3D"}, {1, "\x1b[5;5~"}, {1, "\x1bOP"},
    {1, "\x1b[15~"}, {1, "\x1b[24;2~"}, {1, "\x1b[15;5~"}, {1, "\x1b[[A"}, {1, "\x1b" "a"},
    {1, "\x1b" "7"}, {2, "\x14"}, {1, "\x05"}, {1, "\x12"}, {1, "\x02"}, {1, "\x06"}, {1, "\x0b"},
    {1, "\x0e"}, {1, "\x15"}, {1, "\x07"}, {1, "\x1c"}, {1, "\x1d"}, {1, "\x1e"}, {1, "\x1f"},
    {1, "\x00"}, {1, "\x1b["}, {1, "\x1b[1;"}, {1, "\x1bO"}, {1, "\x1b[99;99;99X"}, {1, "\xff"},
    {1, "\xe2\x82"}, {1, "\x1b"},
};

std::string randomKey(std::mt19937& random) {
  static const int total = [] {
    int sum = 0;
    for (const auto& [weight, bytes] : kVocabulary) sum += weight;
    return sum;
  }();
  int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
  for (const auto& [weight, bytes] : kVocabulary) {
    if (pick < weight) return bytes.empty() ? std::string(1, '\0') : bytes;
    pick -= weight;
  }
  return "0";
}

// The last bytes of the program's output, escapes visible.
std::string tailOf(const std::string& output) {
  std::string tail;
  for (const char c : output.substr(output.size() > 400 ? output.size() - 400 : 0)) {
    if (static_cast<unsigned char>(c) < 32) {
      tail += "^" + std::string(1, static_cast<char>(c + 64));
    } else {
      tail += c;
    }
  }
  return tail;
}

// One run; returns an empty string or what went wrong.
std::string runOnce(unsigned seed) {
  std::mt19937 random(seed);
  VtermSession session;
  if (!session.waitForText("n = ")) return "no degree prompt at the start";
  // Once the program has given the terminal back, the terminal's own line discipline takes over:
  // a Ctrl+C or Ctrl+Backslash typed then would flush output still on its way to the screen. So a burst ends
  // at a key that may end the program, and at the key prompt only a plain key is pressed.
  const auto atKeyPrompt = [&session] {
    return session.screenText().find("Beliebige Taste zum Fortsetzen dr\u00fccken") != std::string::npos;
  };
  for (int typed = 0; typed < kKeysPerRun && !session.exited(); typed += kKeysPerBurst) {
    if (atKeyPrompt()) break;
    std::string burst;
    bool mayEnd = false;
    for (int i = 0; i < kKeysPerBurst && !mayEnd; ++i) {
      // Ctrl+C and Esc end a run early at the right moment; keep them rare.
      const int roll = std::uniform_int_distribution<int>(0, 999)(random);
      if (roll == 0) {
        burst += "\x03";
        mayEnd = true;
      } else if (roll < 4) {
        burst += "\x1b";
        mayEnd = true;
      } else {
        burst += randomKey(random);
      }
    }
    session.type(burst);
    const int roll = std::uniform_int_distribution<int>(0, 99)(random);
    if (roll == 0) {
      session.resize(24, 80);
    } else if (roll == 1) {
      session.resize(60, 100);
    } else if (roll == 2) {
      session.resize(50, 80);
    }
    session.waitForKeyWait(std::chrono::seconds(20));
  }
  session.resize(50, 80);
  // Finish: Ctrl+C breaks a line (or starts a pass at the closing question, whose line the next one
  // breaks), then a plain key ends the key prompt.
  for (int attempt = 0; attempt < 6 && !session.exited() && !atKeyPrompt(); ++attempt) {
    session.type("\x03");
    session.waitForKeyWait(std::chrono::seconds(20));
  }
  if (!session.exited() && atKeyPrompt()) session.typeUntilExit("x", std::chrono::seconds(20));
  const int status = session.waitExit(std::chrono::seconds(20));
  // Esc at the closing question gives 0, Ctrl+C 130; a random polynomial may also have a root beyond
  // the double range, which ends the run with error 6 and its report.
  const bool rootFinderFailure = status == 6 &&
                                 session.output().find(" in Modul WURZELIX an Adresse ") != std::string::npos;
  if (status != 0 && status != 130 && !rootFinderFailure) return "exit status " + std::to_string(status);
  if (session.altScreen()) {
    const std::string saved = ::testing::TempDir() + "wurzelix-random-" + std::to_string(seed) + ".out";
    std::ofstream(saved, std::ios::binary) << session.output();
    return "left on the alternate screen (whole output in " + saved + "; modes changed: " +
           session.terminalModeChanges() + "); output ends " +
           tailOf(session.output());
  }
  if (!session.cursorVisible()) return "left the cursor hidden";
  if (session.lastCursorStyleRequest() != 0) return "left the cursor shape changed";
  return "";
}

class RandomRun : public ::testing::TestWithParam<int> {};

TEST_P(RandomRun, NeverHangsOrCrashesAndRestoresTheTerminal) {
  if (const char* replay = std::getenv("WURZELIX_RANDOM_SEED")) {
    if (GetParam() != 0) GTEST_SKIP() << "replaying one seed";
    const auto seed = static_cast<unsigned>(std::strtoul(replay, nullptr, 10));
    EXPECT_EQ(runOnce(seed), "") << "seed " << seed;
    return;
  }
  for (int run = GetParam(); run < kRuns; run += kShards) {
    const auto seed = static_cast<unsigned>(1000 + run);
    const std::string failure = runOnce(seed);
    EXPECT_EQ(failure, "") << "seed " << seed << " (replay with WURZELIX_RANDOM_SEED=" << seed << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomRun, ::testing::Range(0, kShards));

}  // namespace
