// The console taken over as the program takes it, then a real fault chosen by a key: the end of a
// program that faults by itself is tested with it. Writes "bereit" once it waits for the key.
#include <sys/mman.h>

#include <string>

#include "console.h"
#include "terminal.h"

namespace {

// Deeper and deeper until the stack is gone; the volatile buffer keeps every frame.
int descend(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return depth > 0 ? descend(depth + 1) + frame[0] : 0;
}

}  // namespace

int main() {
  startConsole(terminalDisplay());
  startTerminal();
  setTextMode(80, 50);
  putText("bereit");
  const std::string key = readKey();
  if (key == "s") {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;  // SIGSEGV
  } else if (key == "o") {
    return descend(1);  // SIGSEGV on an overflowed stack
  } else if (key == "i") {
    __builtin_trap();  // SIGILL
  } else if (key == "f") {
    asm volatile("xorl %%ecx, %%ecx\n\tdivl %%ecx" ::: "eax", "ecx", "edx");  // SIGFPE
  }
  endConsole();
  return 0;
}
