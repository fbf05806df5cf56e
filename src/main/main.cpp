// Wurzelix: all roots of a polynomial of degree 2 to 10, typed at the keyboard.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue.h"
#include "failures.h"

namespace {

constexpr int kUsageExitStatus = 2;   // a wrong command line, as the usual tools report it

// German, in code page 437 as the screen's texts are; written in the locale's character set as the
// screen writes them (umlauts spelled out in ASCII). No line is longer than 79 columns even so.
constexpr std::string_view kUsageText =
    "Aufruf: wurzelix [--help | --version]\n"
    "\n"
    "Findet alle Nullstellen, reelle und komplexe, eines Polynoms vom Grad 2 bis 10\n"
    "mit reellen Koeffizienten. Grad und Koeffizienten werden eingetippt, h\x94" "chste\n"
    "Potenz zuerst; das Programm schreibt das Polynom zur\x81" "ck und listet jede\n"
    "Nullstelle mit Real- und Imagin\x84rteil. Es braucht ein Terminal von mindestens\n"
    "80 x 50 Zeichen. Ist die Standardeingabe oder -ausgabe kein Terminal, liest es\n"
    "die Tasten als Bytes und schreibt den Bildschirm als Text.\n"
    "\n"
    "Optionen:\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  Version, Copyright und Lizenz zeigen und beenden\n"
    "  --         Ende der Optionen\n"
    "\n"
    "Tasten: Enter nimmt eine Zahl an, Esc l\x94scht die Eingabe, Ctrl+C bricht ab,\n"
    "Ctrl+T zeigt die Funktionstastenzeile. Zahlen mit Punkt (1.5, -2.5E-3, 1D3),\n"
    "&H1F und &O17 hexadezimal und oktal. Bei der Schlussfrage beendet Esc das\n"
    "Programm, jede andere Taste beginnt ein neues Polynom.\n"
    "\n"
    "Mehr in der Handbuchseite: man wurzelix\n";

// Name and version, copyright, licence: three lines, as GNU's --version has them.
constexpr std::string_view kVersionText =
    "wurzelix " WURZELIX_VERSION "\n"
    "Copyright (C) 2026 The Wurzelix developers\n"
    "Lizenz: MIT <https://opensource.org/licenses/MIT>\n";

bool writeOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

int answer(std::string_view text) {
  if (writeOut(text)) return 0;
  std::fprintf(stderr, "wurzelix: standard output: %s\n", std::strerror(errno));  // as the program says it
  return kOutputFailedExitStatus;
}

int refuse(const char* what, std::string_view argument) {
  std::fprintf(stderr, "wurzelix: %s '%.*s'; mehr mit 'wurzelix --help'\n", what, static_cast<int>(argument.size()),
               argument.data());
  return kUsageExitStatus;
}

// The command line, read before anything of the terminal is touched, in order: the first argument
// that decides answers (--help, --version, an unknown option, an argument, which the program takes
// none of); "--" ends the options. Nothing when the program is to run.
std::optional<int> statusForArguments(int argc, char** argv) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--help") {
      return answer(textForTheUser(kUsageText));
    } else if (options && argument == "--version") {
      return answer(kVersionText);
    } else if (options && argument.starts_with("-") && argument != "-") {
      return refuse("unbekannte Option", argument);
    } else {
      return refuse("unerwartetes Argument", argument);
    }
  }
  return std::nullopt;
}

}  // namespace

// Status 0 only for the end by Esc (or the end of input at the closing question, which reads as
// Esc); a fatal error ends with its number, an interruption with 130.
int main(int argc, char** argv) {
  // A failure inside FLINT or GMP cannot be raised through their C frames: it ends the program
  // from where it happens, through the same end as a raised error. So does a lack of memory found
  // before anything allocates, even for --help.
  setFatalEnd(endProgramAfterRunError);
  prepareProgram();
  if (const std::optional<int> status = statusForArguments(argc, argv)) return *status;
  try {
    startProgram();
    runProgram();
    endProgram();
  } catch (const UnsuitableTerminal&) {
    return kUnsuitableTerminalExitStatus;
  } catch (const RunError& error) {
    endProgramAfterRunError(error);
    return exitStatusFor(error.number);
  } catch (const Interruption&) {
    endProgramAfterInterruption();
    return kInterruptedExitStatus;
  } catch (const std::bad_alloc&) {
    endProgramAfterRunError(RunError{kOutOfStringSpace, 0, 0, {}});
    return exitStatusFor(kOutOfStringSpace);
  }
  return 0;
}
