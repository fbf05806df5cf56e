// numpy.roots in a Python process of its own, started once: a line of doubles in, a line with
// numpy's fastest time and the roots out. The time is taken inside Python around numpy.roots
// alone, so the pipe is not counted; Python's own call overhead is, as a numpy user meets it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "rootfinder_peers.h"

namespace {

// Debian's interpreter, where python3-numpy installs numpy; never one found on PATH.
constexpr const char* kPython = "/usr/bin/python3";

constexpr const char* kScript = R"(
import sys, time
import numpy
out = sys.stdout
out.write("ready\n")
out.flush()
for line in sys.stdin:
    fields = line.split()
    rounds = int(fields[0])
    highest_first = numpy.array([float(x) for x in fields[1:]])
    best = None
    try:
        for _ in range(rounds):
            start = time.perf_counter_ns()
            found = numpy.roots(highest_first)
            took = time.perf_counter_ns() - start
            best = took if best is None else min(best, took)
        out.write(str(best) + " " + " ".join(repr(float(z.real)) + " " + repr(float(z.imag)) for z in found) + "\n")
    except Exception:
        out.write("failed\n")
    out.flush()
)";

struct Process {
  std::FILE* to = nullptr;
  std::FILE* from = nullptr;
  pid_t pid = -1;
};

Process& process() {
  static Process p;
  return p;
}

bool readLine(std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(process().from)) != EOF;) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  return false;
}

}  // namespace

bool startNumpy(std::string& reason) {
  if (access(kPython, X_OK) != 0) {
    reason = std::string(kPython) + " not found";
    return false;
  }
  // A Python that dies must not end the benchmark with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    reason = "no pipe";
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    // Its own interpreter and its own numpy only: no user site, no environment.
    execl(kPython, kPython, "-I", "-c", kScript, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  Process& p = process();
  p.pid = pid;
  p.to = fdopen(in[1], "w");
  p.from = fdopen(out[0], "r");
  std::string line;
  if (!readLine(line) || line != "ready") {
    reason = "python3-numpy not installed (import numpy failed)";
    std::fclose(p.to);
    std::fclose(p.from);
    waitpid(pid, nullptr, 0);
    p = Process{};
    return false;
  }
  return true;
}

PeerResult numpyRoots(const double* coefficients, int degree, int rounds) {
  PeerResult result;
  Process& p = process();
  if (p.to == nullptr) return result;
  std::fprintf(p.to, "%d", rounds);
  for (int k = degree; k >= 0; --k) std::fprintf(p.to, " %.17g", coefficients[k]);
  std::fprintf(p.to, "\n");
  std::fflush(p.to);
  std::string line;
  if (!readLine(line) || line == "failed") return result;
  std::istringstream fields(line);
  fields >> result.nanoseconds;
  for (PeerRoot r{}; fields >> r.re >> r.im;) result.roots.push_back(r);
  result.failed = static_cast<int>(result.roots.size()) != degree;
  return result;
}
