// A stand-in for the exact stage that leaves the program no memory at all, then reports that it
// found none: the address space is capped at what the process has, and the allocator is emptied of
// every byte it still holds. The end after a failure must then get its report out without any.
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "exactstage.h"

namespace {

ExactStageFailure outOfMemoryEnd = nullptr;
void* volatile kept = nullptr;  // every allocation is kept: none can be left out

// The stack the end will use, touched now: once the address space is capped it cannot grow.
__attribute__((noinline)) void touchStack() {
  volatile char pad[512 * 1024];
  for (std::size_t i = 0; i < sizeof pad; i += 1024) pad[i] = 0;
}

std::size_t addressSpace() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  unsigned long pages = 0;
  if (std::fscanf(file, "%lu", &pages) != 1) pages = 0;
  std::fclose(file);
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const int wurzelixExactStageVersion = kExactStageInterfaceVersion;

extern "C" __attribute__((visibility("default"))) void wurzelixExactStageStart(ExactStageFailure outOfMemory) {
  outOfMemoryEnd = outOfMemory;
}

extern "C" __attribute__((visibility("default"))) int wurzelixExactRoots(const ExactStageCoefficient*, int,
                                                                         ExactStageRoot*) {
  touchStack();
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = addressSpace();
  setrlimit(RLIMIT_AS, &limit);
  for (std::size_t size = std::size_t{1} << 30; size > 0; size /= 2) {
    for (void* block = std::malloc(size); block != nullptr; block = std::malloc(size)) kept = block;
  }
  outOfMemoryEnd();
  return -1;
}
