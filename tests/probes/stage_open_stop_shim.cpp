// Preloaded into the program by a test: the first time the program opens the exact stage, by open
// or by dlopen (a descriptor's /proc/self/fd name included), it stops itself with SIGSTOP before the
// call goes on. The test reads what the terminal shows at that moment, then lets it continue.
#undef _FORTIFY_SOURCE  // this file defines open itself
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

namespace {

bool stopped = false;

bool namesStage(const char* file) {
  if (file == nullptr) return false;
  char target[PATH_MAX];
  if (std::strncmp(file, "/proc/self/fd/", 14) == 0) {
    const ssize_t length = readlink(file, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    file = target;
  }
  return std::strstr(file, "libwurzelix-exact") != nullptr;
}

void stopAtStage(const char* file) {
  if (stopped || !namesStage(file)) return;
  stopped = true;
  raise(SIGSTOP);
}

template <class Function>
Function following(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char*, int, ...);

int openWith(const char* name, const char* file, int flags, mode_t mode) {
  stopAtStage(file);
  return following<Open>(name)(file, flags, mode);
}

mode_t modeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, unsigned)) : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* dlopen(const char* file, int flags) {
  stopAtStage(file);
  return following<void* (*)(const char*, int)>("dlopen")(file, flags);
}

__attribute__((visibility("default"))) int open(const char* file, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openWith("open", file, flags, mode);
}

__attribute__((visibility("default"))) int open64(const char* file, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = modeOf(flags, arguments);
  va_end(arguments);
  return openWith("open64", file, flags, mode);
}

// The names the checked functions call.
__attribute__((visibility("default"))) int __open_2(const char* file, int flags) {
  return openWith("open", file, flags, 0);
}

__attribute__((visibility("default"))) int __open64_2(const char* file, int flags) {
  return openWith("open64", file, flags, 0);
}

}  // extern "C"
