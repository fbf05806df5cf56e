// Wurzelix: all roots of a polynomial of degree 2 to 10, typed at the keyboard.
#include <new>

#include "dialogue.h"
#include "failures.h"

// Status 0 only for the end by Esc (or the end of input at the closing question, which reads as
// Esc); a fatal error ends with its number, an interruption with 130.
int main() {
  // A failure inside FLINT or GMP cannot be raised through their C frames: it ends the program
  // from where it happens, through the same end as a raised error.
  setFatalEnd(endProgramAfterRunError);
  try {
    startProgram();
    runProgram();
    endProgram();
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
