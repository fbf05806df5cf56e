// The run-time errors: their German texts, raising them, and the report line with its address,
// built in room of its own so that a report gets out with no memory left.
#include "failures.h"

#include <unistd.h>

#include <algorithm>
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

// Appends `text` to `report` as far as it has room.
void append(ReportText& report, std::string_view text) {
  const std::size_t n = std::min(text.size(), report.bytes.size() - report.length);
  std::copy_n(text.data(), n, report.bytes.data() + report.length);
  report.length += n;
}

void appendHex4(ReportText& report, std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[4];
  for (int i = 3; i >= 0; --i) {
    text[i] = kDigits[value & 0xF];
    value = static_cast<std::uint16_t>(value >> 4);
  }
  append(report, std::string_view(text, 4));
}

// The message of the table, or "Unbekannter Fehler <number>".
void appendMessage(ReportText& report, RunErrorNumber number) {
  for (const auto& entry : kMessages) {
    if (entry.number == number) {
      append(report, entry.text);
      return;
    }
  }
  append(report, "Unbekannter Fehler ");
  char digits[5];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number = static_cast<RunErrorNumber>(number / 10);
  } while (number != 0);
  while (count > 0) append(report, std::string_view(&digits[--count], 1));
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
  ReportText message;
  appendMessage(message, number);
  return std::string(message.view());
}

ReportText reportText(const RunError& error) {
  ReportText report;
  appendMessage(report, error.number);
  append(report, " in ");
  append(report, "Modul ");
  append(report, "WURZELIX");
  append(report, " an Adresse ");
  appendHex4(report, error.segment);
  append(report, ":");
  appendHex4(report, error.offset);
  return report;
}

std::string reportLine(const RunError& error) { return std::string(reportText(error).view()); }
