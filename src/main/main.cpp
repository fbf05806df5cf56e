// Wurzelix: all roots of a polynomial of degree 2 to 10, typed at the keyboard.
#include <new>

#include "console.h"
#include "failures.h"
#include "mainloop.h"

int main() {
  try {
    startConsole();
    runProgram();
    endConsole();
  } catch (const RunError& error) {
    endAfterRunError(error);
  } catch (const Interruption&) {
    endAfterInterruption();
  } catch (const std::bad_alloc&) {
    endAfterRunError(RunError{kOutOfStringSpace, 0, 0});
  }
  return 0;
}
