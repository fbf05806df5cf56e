// The program on a terminal under valgrind's memcheck: one pass, Esc, no error and no leak.
// Slow, so it runs only from `make check-valgrind` (--gtest_also_run_disabled_tests).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vterm_session.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The full path of a program on PATH ("" when there is none).
std::string onPath(const std::string& name) {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string directory; std::getline(path, directory, ':');) {
    const auto candidate = std::filesystem::path(directory) / name;
    if (std::filesystem::exists(candidate)) return candidate.string();
  }
  return "";
}

TEST(Memcheck, DISABLED_OnePassOnATerminalHasNoErrorAndNoLeak) {
  const std::string log = ::testing::TempDir() + "wurzelix-memcheck.log";
  const std::string valgrind = onPath("valgrind");
  ASSERT_NE(valgrind, "") << "valgrind is not installed";
  SessionOptions options;
  options.command = {valgrind, "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=all",
                     "--errors-for-leak-kinds=all", "--error-exitcode=99", "--log-file=" + log,
                     std::string("--suppressions=") + WURZELIX_VALGRIND_SUPPRESSIONS, WURZELIX_BINARY};
  VtermSession session(options);
  ASSERT_TRUE(session.waitForText("n = ", std::chrono::seconds(60)));
  session.type("2\r1\r-3\r2\r");
  ASSERT_TRUE(session.waitForText("Neue Polynom-Eingabe", std::chrono::seconds(60)));
  session.type("x");  // a second pass, then a rejected entry and Ctrl+C
  ASSERT_TRUE(session.waitForText("n = ", std::chrono::seconds(60)));
  session.type("abc\r");
  ASSERT_TRUE(session.waitForText("Korrigieren Sie die Eingabe", std::chrono::seconds(60)));
  session.type("\x03");
  ASSERT_TRUE(session.waitForText("Beliebige Taste", std::chrono::seconds(60)));
  EXPECT_EQ(session.typeUntilExit("x", std::chrono::seconds(60)), 130);
  const std::string report = readFile(log);
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
  // Every block freed, or only the loader's records of the exact stage left (suppressed).
  const bool allFreed = report.find("All heap blocks were freed") != std::string::npos;
  const bool onlySuppressed = report.find("definitely lost: 0 bytes") != std::string::npos &&
                              report.find("possibly lost: 0 bytes") != std::string::npos &&
                              report.find("still reachable: 0 bytes") != std::string::npos;
  EXPECT_TRUE(allFreed || onlySuppressed) << report;
}

}  // namespace
