// The command line and the terminals the program cannot drive: --help, --version and a wrong
// argument answer on a terminal without a byte of escape sequences and leave its modes alone, and
// so does a terminal type without cursor addressing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vterm_session.h"

namespace {

bool holdsEscape(const std::string& bytes) { return bytes.find('\x1b') != std::string::npos; }

struct OptionCase {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  std::string firstLine;  // the first line written
  std::string alsoWritten;
};

TEST(Options, AnswerOnTheTerminalWithoutTouchingIt) {
  const std::vector<OptionCase> cases = {
      {"help", {"--help"}, 0, "Aufruf: wurzelix [--help | --version]", "Mehr in der Handbuchseite: man wurzelix"},
      {"version", {"--version"}, 0, "wurzelix 1.0.0", ""},
      {"unknown_option", {"--farbe"}, 2, "wurzelix: unbekannte Option '--farbe'; mehr mit 'wurzelix --help'", ""},
      {"short_option", {"-h"}, 2, "wurzelix: unbekannte Option '-h'; mehr mit 'wurzelix --help'", ""},
      {"argument", {"x^2"}, 2, "wurzelix: unerwartetes Argument 'x^2'; mehr mit 'wurzelix --help'", ""},
      // Taken in order: the first that decides answers.
      {"help_then_version", {"--help", "--version"}, 0, "Aufruf: wurzelix [--help | --version]",
       "Mehr in der Handbuchseite: man wurzelix"},
      {"version_then_help", {"--version", "--help"}, 0, "wurzelix 1.0.0", "Copyright (C) 2026 The Wurzelix developers"},
      {"help_then_unknown", {"--help", "--farbe"}, 0, "Aufruf: wurzelix [--help | --version]", ""},
      {"unknown_then_help", {"--farbe", "--help"}, 2,
       "wurzelix: unbekannte Option '--farbe'; mehr mit 'wurzelix --help'", ""},
      // "--" ends the options: what follows is an argument, which the program takes none of.
      {"end_then_argument", {"--", "x"}, 2, "wurzelix: unerwartetes Argument 'x'; mehr mit 'wurzelix --help'", ""},
      {"end_then_help", {"--", "--help"}, 2,
       "wurzelix: unerwartetes Argument '--help'; mehr mit 'wurzelix --help'", ""},
      {"version_then_end", {"--version", "--", "x"}, 0, "wurzelix 1.0.0", ""},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.command = {WURZELIX_BINARY};
    options.command.insert(options.command.end(), c.arguments.begin(), c.arguments.end());
    VtermSession session(options);
    EXPECT_EQ(session.waitExit(), c.status);
    const std::string& output = session.output();
    EXPECT_FALSE(holdsEscape(output)) << output;
    EXPECT_TRUE(output.starts_with(c.firstLine + "\r\n")) << output;  // the pty's own CR before LF
    EXPECT_NE(output.find(c.alsoWritten), std::string::npos) << output;
    EXPECT_EQ(session.terminalModeChanges(), "");
    EXPECT_FALSE(session.altScreen());
  }
}

TEST(Options, HelpAndVersionGoToStandardOutputAndErrorsToStandardError) {
  const PipedRun help = runPiped("", std::chrono::seconds(10), {WURZELIX_BINARY, "--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with("Aufruf: wurzelix")) << help.output;
  EXPECT_NE(help.output.find("--version"), std::string::npos);
  EXPECT_EQ(help.errors, "");
  const PipedRun version = runPiped("", std::chrono::seconds(10), {WURZELIX_BINARY, "--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Name and version, copyright, licence: three lines.
  EXPECT_EQ(version.output,
            "wurzelix 1.0.0\n"
            "Copyright (C) 2026 The Wurzelix developers\n"
            "Lizenz: MIT <https://opensource.org/licenses/MIT>\n");
  const PipedRun wrong = runPiped("2\n1\n-3\n2\n", std::chrono::seconds(10), {WURZELIX_BINARY, "--bunt"});
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_EQ(wrong.output, "");  // the program did not run
  EXPECT_EQ(wrong.errors, "wurzelix: unbekannte Option '--bunt'; mehr mit 'wurzelix --help'\n");
}

// "--" alone ends the options and nothing more: the program runs as without it.
TEST(Options, EndOfOptionsAloneRunsTheProgram) {
  const std::string input = "2\n1\n-3\n2\n";
  const PipedRun plain = runPiped(input);
  const PipedRun ended = runPiped(input, std::chrono::seconds(20), {WURZELIX_BINARY, "--"});
  EXPECT_EQ(ended.exitStatus, 0) << ended.errors;
  EXPECT_EQ(ended.errors, "");
  EXPECT_EQ(ended.output, plain.output);
  EXPECT_NE(ended.output.find("(reell)"), std::string::npos);
}

// The help in the locale's character set, as the screen writes it: the umlauts as the set has them,
// spelled out in ASCII; every line at most 79 columns in each.
TEST(Options, HelpFits79ColumnsWithUmlautsInTheLocalesSet) {
  struct LocaleCase {
    const char* locale;
    bool utf8;
    std::string highest;  // "hoechste" as the set writes it
  };
  const LocaleCase cases[] = {
      {"C.UTF-8", true, "h\u00f6chste"},
      {"de_DE.UTF-8", true, "h\u00f6chste"},
      {"de_DE.ISO-8859-1", false, "h\xf6" "chste"},
      {"C", false, "hoechste"},
  };
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    const PipedRun help = runPiped("", std::chrono::seconds(10), {WURZELIX_BINARY, "--help"},
                                   {std::string("LC_ALL=") + c.locale});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.output.find(c.highest), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("Imagin\u00e4rteil") != std::string::npos, c.utf8) << help.output;
    std::size_t lines = 0;
    for (std::size_t start = 0, end; (end = help.output.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = help.output.substr(start, end - start);
      std::size_t columns = 0;
      for (const char byte : line) columns += !c.utf8 || (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
      EXPECT_LE(columns, 79u) << line;
      ++lines;
    }
    EXPECT_GT(lines, 10u);
  }
}

struct TermCase {
  const char* name;
  std::vector<std::string> environment;
  std::string reason;
};

TEST(UnsuitableTerminal, SaysSoOnStandardErrorWithStatus5AndSendsNoEscape) {
  const std::vector<TermCase> cases = {
      {"dumb", {"TERM=dumb"}, "TERM=dumb kann das nicht"},
      {"printer", {"TERM=lpr"}, "TERM=lpr kann das nicht"},
      {"empty", {"TERM="}, "TERM ist leer"},
      {"unset", {"TERM"}, "TERM ist nicht gesetzt"},
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.extraEnvironment = c.environment;
    VtermSession session(options);
    EXPECT_EQ(session.waitExit(), 5);
    EXPECT_EQ(session.output(),
              "wurzelix: braucht ein Vollbild-Terminal, das den Cursor setzen kann; " + c.reason + "\r\n");
    EXPECT_EQ(session.terminalModeChanges(), "");
  }
}

TEST(UnsuitableTerminal, APipeRunsAsBefore) {
  const std::string input = "2\n1\n-3\n2\n";
  const PipedRun withXterm = runPiped(input);
  const PipedRun withDumb = runPiped(input, std::chrono::seconds(20), {}, {"TERM=dumb"});
  const PipedRun withoutTerm = runPiped(input, std::chrono::seconds(20), {}, {"TERM"});
  EXPECT_EQ(withXterm.exitStatus, 0);
  EXPECT_EQ(withDumb.exitStatus, 0);
  EXPECT_EQ(withoutTerm.exitStatus, 0);
  EXPECT_EQ(withDumb.output, withXterm.output);
  EXPECT_EQ(withoutTerm.output, withXterm.output);
  EXPECT_NE(withXterm.output.find("(reell)"), std::string::npos);
}

}  // namespace
