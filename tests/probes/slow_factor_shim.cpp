// Preloaded into the program by a test: FLINT's square-free factorisation, which every polynomial
// goes through, waits 1.5 s before it runs, so that the test can look at the screen while the roots
// are being computed.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using Factor = void (*)(void*, const void*);

Factor realFactor() {
  // FLINT is a dependency of the exact stage, loaded by now; its own definition comes first there.
  void* flint = dlopen(FLINT_LIBRARY_FILE, RTLD_NOW | RTLD_NOLOAD);
  void* symbol = flint != nullptr ? dlsym(flint, "fmpz_poly_factor_squarefree") : nullptr;
  if (symbol == nullptr) std::abort();
  return reinterpret_cast<Factor>(symbol);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void fmpz_poly_factor_squarefree(void* factors,
                                                                                    const void* poly) {
  static const Factor real = realFactor();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  real(factors, poly);
}
