// One pass of the dialogue after the frame: the polynomial dialog (degree and coefficients), the
// echo of the polynomial, the root table with its classification column and the hints.
#include "pass.h"

#include <string>
#include <string_view>
#include <utility>

#include "console.h"
#include "numtext.h"
#include "screen_colours.h"

namespace {

DialogueData data;

constexpr std::int16_t kLowestDegree = 2;
constexpr std::int16_t kHighestDegree = 10;
constexpr int kHintRow = 41;
constexpr int kPromptRow = 48;

std::string indexText(std::int16_t k) { return trimBlanks(numberToText(k), true, false); }

void putLine(std::string_view text) {
  putText(text);
  endLine();
}

}  // namespace

DialogueData& dialogueData() { return data; }

void readPolynomial() {
  do {
    locate(3, 4);
    putLine("Nullstellenberechnung fuer das Polynom");
    locate(std::nullopt, 6);
    putLine("y = a_n x^n + a_n-1 x^(n-1) + ... + a_2 x^2 + a_1 x + a_0");
    endLine();
    locate(std::nullopt, 2);
    putText(std::string(78, ' '));  // erases an earlier answer, keeps the border
    locate(std::nullopt, 4);
    data.degree = static_cast<std::int16_t>(
        inputNumber("Gib die Ordnung des Polynoms ein (2...10): n = ", NumberTarget::Integer16));
  } while (data.degree < kLowestDegree || data.degree > kHighestDegree);

  endLine();
  locate(std::nullopt, 4);
  putText("Gib die Koeffizienten a_");
  putText(indexText(data.degree));
  putText(" bis a_0 ein");
  endLine();

  std::int16_t k = data.degree;
  while (k >= 0) {
    locate(std::nullopt, 8);
    putText("a_");
    putText(indexText(k));
    putText(" = ");
    ExactNumber exact;
    data.coefficients[static_cast<std::size_t>(k)] = inputNumber("", NumberTarget::Double, exact);
    data.exactCoefficients[static_cast<std::size_t>(k)] = exact;
    if (data.coefficients[static_cast<std::size_t>(data.degree)] == 0.0) {
      locate(std::nullopt, 8);
      putLine("Falsche Eingabe, hoechster Koeffizent muss > 0 sein");
      k = data.degree;
    } else {
      --k;
    }
  }
}

void echoPolynomial() {
  setColor(kEchoForeground);
  endLine();
  endLine();
  locate(std::nullopt, 4);
  putLine("Das Polynom");
  locate(std::nullopt, 4);
  putText("y = ");
  for (std::int16_t k = data.degree; k >= 0; --k) {
    const double coefficient = data.coefficients[static_cast<std::size_t>(k)];
    if (coefficient == 0.0) continue;
    const std::string exponentText = trimBlanks(numberToText(k), true, true);
    const std::string coefficientText = trimBlanks(numberToText(coefficient), true, true);
    if (k < data.degree) putText(coefficient > 0.0 ? " +" : " ");
    if (k == 0) {
      putText(coefficientText);
    } else if (coefficient == 1.0) {
      putText(k == 1 ? "x" : "x^");
    } else if (coefficient == -1.0) {
      putText(k == 1 ? "-x" : "-x^");
    } else {
      putText(coefficientText);
      putText(k == 1 ? "x" : "x^");
    }
    if (k >= 2) putText(exponentText);
  }
}

namespace {

// The headings and one row per root, each classified; gives the row of the last root.
int showRootTable() {
  endLine();
  endLine();
  locate(std::nullopt, 4);
  putLine("... hat die folgenden Nullstellen: ");
  endLine();
  locate(std::nullopt, 4);
  putLine("    Nullstellen              Realteil               Imaginaerteil");
  locate(std::nullopt, 4);
  putLine("   -----------------     -----------------       --------------------");

  int lastTableRow = 0;
  const std::int16_t rows = data.degree;
  for (std::int16_t i = 1; i <= rows; ++i) {
    const auto index = static_cast<std::size_t>(i);
    locate(std::nullopt, 4);
    // A wide row runs on to the next row, character by character; nothing is moved as a whole.
    putTextByCharacter(rootRowText(i, data.rootReal[index], data.rootImag[index]));
    locate(std::nullopt, 13);
    putText(rootClassification(data.rootImag[index], data.epsilon));
    lastTableRow = cursorRow();
    endLine();
  }
  return lastTableRow;
}

// The hint block, one line a row, each from its column.
constexpr std::pair<int, std::string_view> kHints[] = {
    {4, "Hinweise:"},
    {6, "- Wenn der Imaginaerteil 0 ist, handelt es sich um eine reelle"},
    {8, "Nullstelle, bei der der Funktionsgraph die x-Achse schneidet oder"},
    {8, "beruehrt"},
    {6, "- Bei mehrfachen reellen Nullstellen bildet die x-Achse eine Tangente"},
    {8, "des Graphen (z.B. beruehrt der Graph die x-Achse ohne sie zu schneiden)"},
};

// The hints below a table whose last root stands at `lastTableRow`; gives the question's row.
int showHints(int lastTableRow) {
  // The hints normally stand at row 41 and the question at 48. A table that reaches row 40 would
  // have its last roots hidden under them, so then both follow the table, one empty row apart.
  const bool followTable = lastTableRow >= kHintRow - 1;
  if (followTable) {
    endLine();
  } else {
    locate(kHintRow, 4);
  }
  for (const auto& [column, text] : kHints) {
    locate(std::nullopt, column);
    putLine(text);
  }
  if (!followTable) return kPromptRow;
  endLine();
  return cursorRow();
}

}  // namespace

int showRoots() {
  showScreen();  // the echo is seen while the roots are computed
  findRoots(data.coefficients, data.exactCoefficients, data.rootReal, data.rootImag, data.degree,
            data.epsilon);
  return showHints(showRootTable());
}
