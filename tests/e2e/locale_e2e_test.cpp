// The character set comes from the locale: in UTF-8 every glyph as before; in ISO 8859-1 and in
// ASCII (LANG=C) no UTF-8 byte reaches the terminal, the frame is blanks in its colour, umlauts are
// the set's own or spelled out, and typed bytes are read in the same set.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

const std::string kDegreePrompt = "Gib die Ordnung des Polynoms ein (2...10): n = ";
const std::string kTitle = " Wurzelix             Alle Nullstellen reeller Polynome (Bairstow) ";
constexpr int kRed = 4;
constexpr int kLightGrey = 7;

// An ISO 8859-1 German locale in a folder of its own (LOCPATH), made once from the locale sources.
const std::string& latin1LocaleFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/wurzelix-locale-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) return std::string();
    static std::string toRemove;
    toRemove = made;
    std::atexit([] {
      if (std::system(("rm -rf '" + toRemove + "'").c_str()) != 0) std::fputs("could not remove the locale\n", stderr);
    });
    const std::string dir = made;
    const std::string command = "localedef -i de_DE -f ISO-8859-1 " + dir + "/de_DE.ISO-8859-1 >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    struct stat info{};
    // localedef warns (status 1) about harmless things; the locale is there when its files are
    if (status < 0 || stat((dir + "/de_DE.ISO-8859-1/LC_CTYPE").c_str(), &info) != 0) return std::string();
    return dir;
  }();
  return folder;
}

std::vector<std::string> latin1Environment() {
  return {"LOCPATH=" + latin1LocaleFolder(), "LANG=de_DE.ISO-8859-1"};
}

// Bytes that form a UTF-8 character of two or more bytes: a lead byte and a continuation byte.
bool holdsUtf8Sequence(const std::string& bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const auto next = static_cast<unsigned char>(bytes[i + 1]);
    if (lead >= 0xC2 && lead <= 0xF4 && (next & 0xC0) == 0x80) return true;
  }
  return false;
}

bool onlyAscii(const std::string& bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A block of the frame as it looks: a blank on red, or a block in red.
bool looksRed(const ScreenCellView& cell) {
  return (cell.text == " " && cell.background == kRed) || (cell.text == kBlock && cell.foreground == kRed);
}

bool atDegreePrompt(const VtermSession& session) {
  return session.rowText(6).find(kDegreePrompt) != std::string::npos && looksRed(session.cell(50, 80));
}

// The frame as a person sees it: red cells where the blocks stand (blanks on red, or blocks in
// red), the title white on red, grey inside; the first few cells that differ.
std::string colouredFrameDifferences(const VtermSession& session) {
  std::string differences;
  int count = 0;
  auto red = [&](int row, int column) {
    const ScreenCellView cell = session.cell(row, column);
    if (!looksRed(cell) && ++count <= 8) {
      differences += "(" + std::to_string(row) + "," + std::to_string(column) + ") '" + cell.text + "' " +
                     std::to_string(cell.foreground) + " on " + std::to_string(cell.background) + "; ";
    }
  };
  for (int column = 1; column <= 80; ++column) {
    if (column < 4 || column > 70) red(1, column);
    red(50, column);
  }
  for (int row = 2; row <= 49; ++row) {
    red(row, 1);
    red(row, 80);
    const ScreenCellView inside = session.cell(row, 40);
    if (inside.background != kLightGrey && ++count <= 8) differences += "inside row " + std::to_string(row) + "; ";
  }
  std::string title;
  for (int column = 4; column <= 70; ++column) title += session.cell(1, column).text;
  if (title != kTitle) differences += "title '" + title + "'";
  if (session.cell(1, 10).foreground != 15 || session.cell(1, 10).background != kRed) differences += "title colours";
  return differences;
}

struct LocaleCase {
  const char* name;
  std::vector<std::string> environment;
  bool latin1Terminal;
  std::string overflowText;  // "Überlauf" as the set shows it
  std::size_t overflowWidth;
  std::string typedUmlaut;   // the bytes the terminal sends for "ä"; empty where it has none
};

std::vector<LocaleCase> localeCases() {
  return {
      {"ascii", {"LANG=C"}, true, "Ueberlauf", 9, ""},
      {"ascii_posix", {"LANG", "LC_ALL=POSIX"}, true, "Ueberlauf", 9, ""},
      {"latin1", latin1Environment(), true, "\u00dcberlauf", 8, "\xE4"},
      {"utf8", {"LANG=C.UTF-8"}, false, "\u00dcberlauf", 8, "\xC3\xA4"},
  };
}

TEST(Locale, TheFrameTextsAndTypedLettersAreInTheLocalesCharacterSet) {
  ASSERT_FALSE(latin1LocaleFolder().empty()) << "localedef could not make de_DE.ISO-8859-1";
  for (const LocaleCase& c : localeCases()) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.extraEnvironment = c.environment;
    options.latin1Terminal = c.latin1Terminal;
    VtermSession session(options);
    ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
    EXPECT_EQ(colouredFrameDifferences(session), "");
    // 99999 is too large for the degree: "Überlauf" above "Korrigieren Sie die Eingabe"
    session.type("99999\r");
    ASSERT_TRUE(session.waitForText("Korrigieren Sie die Eingabe")) << session.screenText();
    session.waitQuiet();
    // the message stands at column 1; a spelled-out umlaut takes a blank's room, so that the
    // right border stays in column 80
    const std::string border = session.cell(8, 80).text;
    EXPECT_EQ(session.rowText(8), c.overflowText + std::string(79 - c.overflowWidth, ' ') + border)
        << session.screenText();
    EXPECT_TRUE(looksRed(session.cell(8, 80)));
    if (!c.typedUmlaut.empty()) {
      // a letter typed in the set is echoed as that letter, then rejected
      session.type(c.typedUmlaut);
      ASSERT_TRUE(session.waitForText(kDegreePrompt + "\u00e4")) << session.screenText();
    }
    session.type("\r2\r1\r-3\r2\r");
    ASSERT_TRUE(session.waitForText("(reell)")) << session.screenText();
    session.type("\x1b");
    EXPECT_EQ(session.waitExit(), 0);
    if (c.latin1Terminal) {
      EXPECT_FALSE(holdsUtf8Sequence(session.output()));
    } else {
      EXPECT_TRUE(holdsUtf8Sequence(session.output()));
    }
    if (std::string(c.name).starts_with("ascii")) {
      EXPECT_TRUE(onlyAscii(session.output()));
    }
    EXPECT_EQ(session.terminalModeChanges(), "");
  }
}

TEST(Locale, APipeInTheCLocaleWritesOnlyAscii) {
  const PipedRun run = runPiped("99999\n2\n1\n-3\n2\n", std::chrono::seconds(20), {}, {"LANG=C"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(onlyAscii(run.output));
  EXPECT_NE(run.output.find("\nUeberlauf" + std::string(70, ' ') + "#\n"), std::string::npos) << run.output;
  EXPECT_TRUE(run.output.starts_with("### Wurzelix")) << run.output.substr(0, 200);
  EXPECT_NE(run.output.find("\n" + std::string(80, '#') + "\n"), std::string::npos);
}

TEST(Locale, APipeInIso88591WritesItsUmlauts) {
  ASSERT_FALSE(latin1LocaleFolder().empty());
  const PipedRun run = runPiped("99999\n2\n1\n-3\n2\n", std::chrono::seconds(20), {}, latin1Environment());
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_FALSE(holdsUtf8Sequence(run.output));
  EXPECT_NE(run.output.find("\n\xDC" "berlauf" + std::string(71, ' ') + "#\n"), std::string::npos) << run.output;
}

TEST(Locale, AUtf8NameWithoutItsLocaleFilesStillMeansUtf8) {
  SessionOptions options;
  options.extraEnvironment = {"LANG=xx_YY.UTF-8"};
  VtermSession session(options);
  ASSERT_TRUE(session.waitUntil(atDegreePrompt)) << session.screenText();
  EXPECT_EQ(session.cell(50, 1).text, kBlock);
}

}  // namespace
