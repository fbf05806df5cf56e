/*
 * Checks how run-time errors turn into text, report lines and exit statuses. Errors are raised as
 * exceptions, so the report tests catch a RunError and format it with reportLine, while the text
 * and status tests pass bare numbers to their functions.
 */
#include <gtest/gtest.h>

#include <regex>

#include "failures.h"

namespace {

TEST(RunErrorText, EveryNumberHasItsMessage) {
  struct Case {
    RunErrorNumber number;
    const char* text;
  };
  // The literal is split after \x9a because a hex escape takes every hex digit behind it, here the
  // b and e of "berlauf".
  for (const Case c : {Case{5, "Unzul\x84ssiger Funktionsaufruf"}, Case{6, "\x9a" "berlauf"},
                       Case{7, "Speicherkapazit\x84t reicht nicht aus"},
                       Case{13, "Unvertr\x84gliche Datentypen"},
                       Case{14, "Platz f\x81r Zeichenkette nicht ausreichend"},
                       Case{62, "Eingabe nach Dateiende"}}) {
    EXPECT_EQ(runErrorText(c.number), c.text) << c.number;
  }
  // Nothing raises 11 (a zero denominator of Bairstow's corrections leaves the roots to the exact
  // stage): it has no text of its own.
  EXPECT_EQ(runErrorText(11), "Unbekannter Fehler 11");
}

TEST(ReportLine, OverflowIs47CharactersWithAnAddress) {
  try {
    raiseRunError(kOverflow);
  } catch (const RunError& error) {
    const std::string line = reportLine(error);
    // The umlaut is one byte: 8 for the message, 30 for the fixed words and spaces, 9 for the
    // address.
    EXPECT_EQ(line.size(), 47u);
    EXPECT_TRUE(std::regex_match(line, std::regex("\x9a" "berlauf in Modul WURZELIX an Adresse "
                                                  "[0-9A-F]{4}:[0-9A-F]{4}")))
        << line;
    return;
  }
  FAIL() << "raiseRunError returned";
}

TEST(ReportLine, AddressNamesThePlaceThatRaised) {
  auto addressOf = [](int which) {
    try {
      // Both branches must stay separate calls, since the test compares the addresses of two
      // raising places.
      if (which == 0) raiseRunError(kOverflow);
      raiseRunError(kOverflow);
    } catch (const RunError& error) {
      return reportLine(error).substr(reportLine(error).size() - 9);
    }
    // Reached only if nothing was thrown; two empty strings would then fail the comparison.
    return std::string();
  };
  EXPECT_NE(addressOf(0), addressOf(1));
}

TEST(Interruption, IsThrown) { EXPECT_THROW(interruptRun(), Interruption); }

TEST(ExitStatus, AFatalErrorEndsWithItsNumberAndNeverWithZero) {
  struct Case {
    RunErrorNumber number;
    int status;
  };
  for (const Case c : {Case{5, 5}, Case{6, 6}, Case{7, 7}, Case{11, 11}, Case{13, 13}, Case{14, 14},
                       Case{62, 62}, Case{1, 1}, Case{255, 255},
                       // beyond what a status holds: still a failure, not 0 or 256 mod 256
                       Case{0, 255}, Case{256, 255}, Case{512, 255}, Case{65535, 255}}) {
    EXPECT_EQ(exitStatusFor(c.number), c.status) << c.number;
  }
}

}  // namespace
