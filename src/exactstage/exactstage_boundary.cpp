// The stage's side of its boundary with the program: the interface version, and the memory
// functions of FLINT and GMP (which Arb and MPFR allocate through). An allocation that fails ends
// the program through the function it gave at the start, from inside the C frames and without
// unwinding them; the libraries' own way out (a message on standard output, then abort) never runs.
#include <flint/flint.h>
#include <gmp.h>

#include <cstdlib>

#include "exactstage.h"

namespace {

ExactStageFailure outOfMemoryEnd = nullptr;

[[noreturn]] void outOfMemory() {
  if (outOfMemoryEnd != nullptr) outOfMemoryEnd();
  std::abort();  // the program's end returned, which it never does
}

// The GNU spelling: FLINT's pointer type carries noreturn, and clang matches it against the type.
__attribute__((noreturn)) void flintGivesUp() { outOfMemory(); }

// A build of the stage for the tests fails every allocation of the libraries after the first
// WURZELIX_STAGE_ALLOCATIONS (they are counted across FLINT and GMP).
#ifdef WURZELIX_STAGE_ALLOCATIONS
long allocationsLeft = WURZELIX_STAGE_ALLOCATIONS;
bool allocationRefused() { return allocationsLeft-- <= 0; }
#else
bool allocationRefused() { return false; }
#endif

void* checked(void* block) {
  if (block == nullptr) outOfMemory();
  return block;
}

void* flintAllocate(size_t size) {
  if (allocationRefused()) outOfMemory();
  return checked(std::malloc(size == 0 ? 1 : size));
}

void* flintAllocateCleared(size_t count, size_t size) {
  if (allocationRefused()) outOfMemory();
  return checked(std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size));
}

void* flintReallocate(void* block, size_t size) {
  if (allocationRefused()) outOfMemory();
  return checked(std::realloc(block, size == 0 ? 1 : size));
}

void flintFree(void* block) { std::free(block); }

void* gmpAllocate(size_t size) { return flintAllocate(size); }

void* gmpReallocate(void* block, size_t, size_t size) { return flintReallocate(block, size); }

void gmpFree(void* block, size_t) { std::free(block); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const int wurzelixExactStageVersion =
    kExactStageInterfaceVersion;

extern "C" __attribute__((visibility("default"))) void wurzelixExactStageStart(
    ExactStageFailure outOfMemoryFunction) {
  outOfMemoryEnd = outOfMemoryFunction;
  __flint_set_memory_functions(flintAllocate, flintAllocateCleared, flintReallocate, flintFree);
  mp_set_memory_functions(gmpAllocate, gmpReallocate, gmpFree);
  flint_set_abort(flintGivesUp);
}
