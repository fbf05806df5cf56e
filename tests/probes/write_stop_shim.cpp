// Preloaded into the program by a test: the first time the program writes to its output bytes that
// set something the end must give back, it stops itself with SIGSTOP as soon as the write has
// returned, before the program goes on. A signal the test sends meanwhile is taken right there,
// when the program continues. Which bytes: WURZELIX_STOP_AFTER, by default a cursor shape of the
// program's own (CSI 4 SP q or CSI 2 SP q).
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

bool stopped = false;

bool setsWatched(const void* data, std::size_t length) {
  const std::string_view bytes(static_cast<const char*>(data), length);
  if (const char* watched = std::getenv("WURZELIX_STOP_AFTER")) return bytes.find(watched) != std::string_view::npos;
  return bytes.find("\x1b[4 q") != std::string_view::npos || bytes.find("\x1b[2 q") != std::string_view::npos;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) ssize_t write(int fd, const void* data, std::size_t length) {
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static const Write following = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  const ssize_t written = following(fd, data, length);
  if (!stopped && fd == STDOUT_FILENO && written > 0 && setsWatched(data, static_cast<std::size_t>(written))) {
    stopped = true;
    raise(SIGSTOP);
  }
  return written;
}

}  // extern "C"
