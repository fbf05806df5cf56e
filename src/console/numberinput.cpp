// The prompted number input: the prompt, the edited line and its conversion, asked again with
// the error's message until the entry is valid.
#include <optional>
#include <string>

#include "console.h"
#include "line_input.h"

double inputNumber(std::string_view prompt, NumberTarget target, ExactNumber& exact) {
  for (;;) {
    putTextByCharacter(prompt);
    const std::string entry = editLine();
    endLine();  // from the row of the edit position

    std::optional<double> value;
    std::optional<RunErrorNumber> failure;
    try {
      value = parseNumber(entry, target, exact);
    } catch (const RunError& error) {
      failure = error.number;  // the one place a raised error is caught: the entry is asked again
    }
    if (value) return *value;

    endLine();
    if (failure) {
      putTextByCharacter(runErrorText(*failure));
      endLine();
    }
    putTextByCharacter("Korrigieren Sie die Eingabe");
    endLine();
  }
}

double inputNumber(std::string_view prompt, NumberTarget target) {
  ExactNumber exact;
  return inputNumber(prompt, target, exact);
}
