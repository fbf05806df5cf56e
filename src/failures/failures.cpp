#include "failures.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

struct MessageEntry {
  RunErrorNumber number;
  const char* text;  // code page 437
};

// \x84 ä, \x81 ü, \x9a Ü
constexpr std::array<MessageEntry, 6> kMessages{{
    {kIllegalFunctionCall, "Unzul\x84ssiger Funktionsaufruf"},
    {kOverflow, "\x9a" "berlauf"},
    {kOutOfMemory, "Speicherkapazit\x84t reicht nicht aus"},
    {kTypeMismatch, "Unvertr\x84gliche Datentypen"},
    {kOutOfStringSpace, "Platz f\x81r Zeichenkette nicht ausreichend"},
    {kInputPastEnd, "Eingabe nach Dateiende"},
}};

// A 16-bit tag of the raising source file, stable across builds of the same tree: the file name
// without its directories, hashed.
std::uint16_t fileTag(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}

std::string hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  return text;
}

FatalEnd fatalEnd = nullptr;

RunError runErrorAt(RunErrorNumber number, std::source_location where, std::string note = {}) {
  return RunError{number, fileTag(where.file_name()), static_cast<std::uint16_t>(where.line()),
                  std::move(note)};
}

}  // namespace

void raiseRunError(RunErrorNumber number, std::source_location where) {
  throw runErrorAt(number, where);
}

void raiseRunError(RunErrorNumber number, std::string note, std::source_location where) {
  throw runErrorAt(number, where, std::move(note));
}

void setFatalEnd(FatalEnd end) { fatalEnd = end; }

void endWithRunError(RunErrorNumber number, std::source_location where) {
  static bool ending = false;
  const int status = exitStatusFor(number);
  if (ending) _exit(status);  // a second failure inside the end itself
  ending = true;
  bool ended = false;
  try {
    if (fatalEnd != nullptr) fatalEnd(runErrorAt(number, where));
    ended = true;
  } catch (...) {
  }
  // _exit: nothing more runs inside the frames left behind. An end that failed half-way leaves the
  // terminal to the exit handlers, which give it back.
  if (ended) _exit(status);
  std::exit(status);
}

void interruptRun() { throw Interruption{}; }

int exitStatusFor(RunErrorNumber number) { return number >= 1 && number <= 255 ? number : 255; }

std::string runErrorText(RunErrorNumber number) {
  for (const auto& entry : kMessages) {
    if (entry.number == number) return entry.text;
  }
  return "Unbekannter Fehler " + std::to_string(number);
}

std::string reportLine(const RunError& error) {
  return runErrorText(error.number) + " in " + "Modul " + "WURZELIX" + " an Adresse " +
         hex4(error.segment) + ":" + hex4(error.offset);
}

std::string keyPromptText() { return "Beliebige Taste zum Fortsetzen dr\x81" "cken"; }

std::string interruptionText() { return "*Unterbrochen*"; }
