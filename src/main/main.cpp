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

// German, with the umlauts spelled out as in the program's own texts: it reads right in any locale.
constexpr std::string_view kUsageText =
    "Aufruf: wurzelix [--help | --version]\n"
    "\n"
    "Findet alle Nullstellen, reelle und komplexe, eines Polynoms vom Grad 2 bis 10 mit\n"
    "reellen Koeffizienten. Grad und Koeffizienten werden eingetippt, hoechste Potenz zuerst;\n"
    "das Programm schreibt das Polynom zurueck und listet jede Nullstelle mit Real- und\n"
    "Imaginaerteil. Es braucht ein Terminal von mindestens 80 x 50 Zeichen. Ist die Standard-\n"
    "eingabe oder -ausgabe kein Terminal, liest es die Tasten als Bytes und schreibt den\n"
    "Bildschirm als Text.\n"
    "\n"
    "Optionen:\n"
    "  --help     diese Hilfe zeigen und beenden\n"
    "  --version  Namen und Version zeigen und beenden\n"
    "\n"
    "Tasten: Enter nimmt eine Zahl an, Esc loescht die Eingabe, Ctrl+C bricht ab, Ctrl+T\n"
    "zeigt die Funktionstastenzeile. Zahlen mit Punkt (1.5, -2.5E-3, 1D3), &H1F und &O17\n"
    "hexadezimal und oktal. Bei der Schlussfrage beendet Esc das Programm, jede andere Taste\n"
    "beginnt ein neues Polynom.\n"
    "\n"
    "Mehr in der Handbuchseite: man wurzelix\n";

bool writeOut(std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

// The command line, read before anything of the terminal is touched: the status to end with, or
// nothing when the program is to run.
std::optional<int> statusForArguments(int argc, char** argv) {
  if (argc <= 1) return std::nullopt;
  const std::string_view first = argv[1];
  if (argc == 2 && (first == "--help" || first == "--version")) {
    const bool written = first == "--help" ? writeOut(kUsageText) : writeOut("wurzelix " WURZELIX_VERSION "\n");
    if (written) return 0;
    std::fprintf(stderr, "wurzelix: standard output: %s\n", std::strerror(errno));  // as the program says it
    return kOutputFailedExitStatus;
  }
  const bool knownFirst = first == "--help" || first == "--version";
  const std::string_view wrong = knownFirst ? std::string_view(argv[2]) : first;
  if (wrong.starts_with("-") && wrong != "-") {
    std::fprintf(stderr, "wurzelix: unbekannte Option '%s'; mehr mit 'wurzelix --help'\n", std::string(wrong).c_str());
  } else {
    std::fprintf(stderr, "wurzelix: unerwartetes Argument '%s'; mehr mit 'wurzelix --help'\n",
                 std::string(wrong).c_str());
  }
  return kUsageExitStatus;
}

}  // namespace

// Status 0 only for the end by Esc (or the end of input at the closing question, which reads as
// Esc); a fatal error ends with its number, an interruption with 130.
int main(int argc, char** argv) {
  if (const std::optional<int> status = statusForArguments(argc, argv)) return *status;
  // A failure inside FLINT or GMP cannot be raised through their C frames: it ends the program
  // from where it happens, through the same end as a raised error.
  setFatalEnd(endProgramAfterRunError);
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
