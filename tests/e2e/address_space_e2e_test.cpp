// The program under every limit on its address space, from the smallest the dynamic loader starts
// it with up to one it runs with: each run ends with its output, or with error 7 and its report,
// or is refused by the loader before the program runs. Never a signal, never another status, never
// a status without its report.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kPolynomial = "2\n1\n-3\n2\n";  // x^2 - 3x + 2: the roots 2 and 1
const std::string kRoot2 = "x0 1 (reell)                  2.000000               0.000000 * i";
const std::string kOutOfMemoryLine = "wurzelix: Speicherkapazit\u00e4t reicht nicht aus in Modul WURZELIX an Adresse ";
const std::string kTitle = "Alle Nullstellen reeller Polynome (Bairstow)";
const std::string kHelpStart = "Aufruf: wurzelix [--help | --version]\n";

[[maybe_unused]] std::vector<std::string> underLimit(int kib, const std::string& arguments = "") {
  return {"/bin/sh", "-c", "ulimit -v \"$1\" && exec \"$0\"" + arguments, WURZELIX_BINARY, std::to_string(kib)};
}

[[maybe_unused]] PipedRun runWithAddressSpace(int kib) {
  return runPiped(kPolynomial, std::chrono::seconds(20), underLimit(kib));
}

[[maybe_unused]] PipedRun helpWithAddressSpace(int kib) {
  return runPiped("", std::chrono::seconds(20), underLimit(kib, " --help"));
}

// The lowest limit in (low, high] at which `holds` is true, `holds` false at low and true at high.
template <typename Holds>
int lowestWhere(int low, int high, Holds holds) {
  while (high - low > 4) {
    const int middle = (low + high) / 2;
    (holds(middle) ? high : low) = middle;
  }
  return high;
}

// How one run ended, as the table of the sweep names it.
enum class Ending { LoaderRefused, ReportedLineOnly, ReportedWithScreen, Ran, Other };

[[maybe_unused]] const char* nameOf(Ending ending) {
  switch (ending) {
    case Ending::LoaderRefused: return "127, loader's line on standard error, nothing on standard output";
    case Ending::ReportedLineOnly: return "7, report line on standard error, nothing shown";
    case Ending::ReportedWithScreen: return "7, screen with the report, its line on standard error";
    case Ending::Ran: return "0, the roots, nothing on standard error";
    case Ending::Other: return "anything else";
  }
  return "";
}

// Checks one run under `kib` KiB and says how it ended. `started`: the loader starts the program
// at this limit or a lower one.
[[maybe_unused]] Ending checkRun(const PipedRun& run, int kib, bool started) {
  const std::string where = std::to_string(kib) + " KiB: status " + std::to_string(run.exitStatus) +
                            "\nstandard error: " + run.errors + "\nstandard output:\n" + run.output;
  EXPECT_FALSE(run.timedOut) << where;
  if (run.exitStatus == 127) {
    EXPECT_FALSE(started) << where;
    EXPECT_EQ(run.output, "") << where;
    EXPECT_NE(run.errors, "") << where;  // the loader says why
    return Ending::LoaderRefused;
  }
  if (run.exitStatus == 0) {
    EXPECT_NE(run.output.find(kRoot2), std::string::npos) << where;
    EXPECT_EQ(run.errors, "") << where;
    return Ending::Ran;
  }
  EXPECT_EQ(run.exitStatus, 7) << where;
  EXPECT_TRUE(run.errors.starts_with(kOutOfMemoryLine)) << where;
  if (run.exitStatus != 7) return Ending::Other;
  if (run.output.empty()) {
    // The start found no memory: nothing was shown, the report is its line alone.
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << where;
    return Ending::ReportedLineOnly;
  }
  EXPECT_NE(run.output.find(kTitle), std::string::npos) << where;
  EXPECT_NE(run.output.find(kOutOfMemoryLine.substr(10)), std::string::npos) << where;
  return Ending::ReportedWithScreen;
}

}  // namespace

// The limits where the loader starts the program and where it runs whole are found by halving; the
// sweep then goes from just below the first in steps of 8 KiB over the start, 64 KiB above it.
TEST(AddressSpace, EveryLimitEndsWithItsOutputOrItsReport) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  ASSERT_EQ(runWithAddressSpace(1024).exitStatus, 127);
  ASSERT_EQ(runWithAddressSpace(256 * 1024).exitStatus, 0);
  const int startable = lowestWhere(1024, 256 * 1024, [](int kib) { return runWithAddressSpace(kib).exitStatus != 127; });
  const int whole = lowestWhere(startable, 256 * 1024, [](int kib) { return runWithAddressSpace(kib).exitStatus == 0; });

  struct Band {
    int from;
    int to;
    Ending ending;
  };
  std::vector<Band> bands;
  std::vector<int> seen(5, 0);
  for (int kib = startable - 64; kib <= whole + 64; kib += kib < startable + 1024 ? 8 : 64) {
    const Ending ending = checkRun(runWithAddressSpace(kib), kib, kib >= startable);
    ++seen[static_cast<std::size_t>(ending)];
    if (bands.empty() || bands.back().ending != ending) {
      bands.push_back({kib, kib, ending});
    } else {
      bands.back().to = kib;
    }
  }
  EXPECT_GT(seen[static_cast<std::size_t>(Ending::LoaderRefused)], 0);
  EXPECT_GT(seen[static_cast<std::size_t>(Ending::ReportedLineOnly)], 0) << "the sweep did not cross the start";
  EXPECT_GT(seen[static_cast<std::size_t>(Ending::ReportedWithScreen)], 0);
  EXPECT_GT(seen[static_cast<std::size_t>(Ending::Ran)], 0);
  for (const Band& band : bands) std::printf("%7d .. %7d KiB: %s\n", band.from, band.to, nameOf(band.ending));
#endif
}

// --help asks for the same memory before it answers: under every limit over the start it answers,
// or ends with error 7 and its line, or the loader refuses it.
TEST(AddressSpace, HelpUnderEveryLimitOverTheStartAnswersOrReports) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  ASSERT_EQ(helpWithAddressSpace(1024).exitStatus, 127);
  ASSERT_EQ(helpWithAddressSpace(64 * 1024).exitStatus, 0);
  const int startable = lowestWhere(1024, 64 * 1024, [](int kib) { return helpWithAddressSpace(kib).exitStatus != 127; });
  const int answered = lowestWhere(startable, 64 * 1024, [](int kib) { return helpWithAddressSpace(kib).exitStatus == 0; });
  int reports = 0;
  for (int kib = startable - 32; kib <= answered + 32; kib += 8) {
    const PipedRun run = helpWithAddressSpace(kib);
    const std::string where = std::to_string(kib) + " KiB: status " + std::to_string(run.exitStatus) + "\n" +
                              run.errors + "\n" + run.output;
    ASSERT_FALSE(run.timedOut) << where;
    if (run.exitStatus == 127) {
      EXPECT_LT(kib, startable) << where;
      EXPECT_EQ(run.output, "") << where;
      continue;
    }
    if (run.exitStatus == 0) {
      EXPECT_TRUE(run.output.starts_with(kHelpStart)) << where;
      EXPECT_EQ(run.errors, "") << where;
      continue;
    }
    EXPECT_EQ(run.exitStatus, 7) << where;
    EXPECT_EQ(run.output, "") << where;
    EXPECT_TRUE(run.errors.starts_with(kOutOfMemoryLine)) << where;
    ++reports;
  }
  EXPECT_GT(reports, 0) << "no limit between " << startable << " and " << answered << " KiB";
#endif
}

// On a terminal, over the start: a start without memory changes nothing of the terminal, not a
// byte nor a mode, and writes its line; once the screen stands the report is on it as well, and
// the end gives the terminal back.
TEST(AddressSpace, OnATerminalAStartWithoutMemoryLeavesTheTerminalAsItWas) {
#ifdef WURZELIX_SANITIZED
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
  const int startable = lowestWhere(1024, 256 * 1024, [](int kib) { return runWithAddressSpace(kib).exitStatus != 127; });
  int untouched = 0;
  for (int kib = startable; kib <= startable + 384; kib += 32) {
    SessionOptions options;
    options.command = underLimit(kib);
    VtermSession session(options);
    // A key only for the key prompt: typed to a terminal still in its own modes, it would be echoed.
    ASSERT_TRUE(session.waitForKeyWait()) << kib << " KiB";
    const int status = session.exited() ? session.waitExit() : session.typeUntilExit(" ");
    const std::string& out = session.output();
    if (status == 127) continue;  // the loader's own refusal, a little more needed on a terminal
    ASSERT_EQ(status, 7) << kib << " KiB:\n" << out;
    EXPECT_NE(out.find(kOutOfMemoryLine), std::string::npos) << kib << " KiB:\n" << out;
    EXPECT_EQ(session.terminalModeChanges(), "") << kib << " KiB";
    EXPECT_FALSE(session.altScreen()) << kib << " KiB";
    EXPECT_TRUE(session.cursorVisible()) << kib << " KiB";
    if (out.find('\x1b') == std::string::npos) {
      EXPECT_TRUE(out.starts_with(kOutOfMemoryLine)) << kib << " KiB:\n" << out;
      ++untouched;
    } else {
      EXPECT_NE(session.screenText().find(kTitle), std::string::npos) << kib << " KiB:\n" << session.screenText();
    }
  }
  EXPECT_GT(untouched, 0);
#endif
}
