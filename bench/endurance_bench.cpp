// Long runs through a pipe: peak memory after 10 passes and after 10,000, thousands of rejected
// entries in a row, and a 255-character entry. Nothing may grow with the length of the run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Measured {
  long peakKiB = 0;
  double seconds = 0;
  int status = -1;
  std::size_t outputBytes = 0;
};

// Runs the program with `input` on a pipe, reading and counting what it writes.
Measured runWith(const std::string& input) {
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl(WURZELIX_BINARY, WURZELIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // Feed and drain at once, so neither side blocks the other.
  const pid_t feeder = fork();
  if (feeder == 0) {
    close(out[0]);
    std::size_t done = 0;
    while (done < input.size()) {
      const ssize_t n = write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(in[1]);
  Measured measured;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) measured.outputBytes += static_cast<std::size_t>(n);
  close(out[0]);
  int status = 0;
  struct rusage usage{};
  wait4(pid, &status, 0, &usage);
  waitpid(feeder, nullptr, 0);
  measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.peakKiB = usage.ru_maxrss;
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measured;
}

// `count` passes, each started by a key at the closing question of the one before; Esc at the last
// closing question ends the run with status 0.
std::string passes(int count) {
  std::string input;
  for (int i = 0; i < count; ++i) {
    if (i > 0) input += " \n";
    input += i % 2 ? "2\n1\n-3\n2\n" : "10\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n";
  }
  return input + "\x1b";
}

void report(const char* what, const Measured& m) {
  std::printf("%-44s peak RSS %6ld KiB  %8.2f s  %10zu bytes out  exit %d\n", what, m.peakKiB, m.seconds,
              m.outputBytes, m.status);
}

// Peak memory after a long run over that after a short one: at most 1.02, which a leak of 16 bytes
// a pass over 10,000 passes would exceed (the short run's own peak varies by some 70 KiB).
bool flat(double ratio) { return ratio <= 1.02; }

}  // namespace

int main() {
  const Measured ten = runWith(passes(10));
  const Measured many = runWith(passes(10000));
  report("10 passes", ten);
  report("10,000 passes", many);
  const double manyRatio = static_cast<double>(many.peakKiB) / static_cast<double>(ten.peakKiB);

  std::string rejected = "2\n";
  for (int i = 0; i < 5000; ++i) rejected += "x\n";
  const Measured rejections = runWith(rejected + "1\n-3\n2\n\x1b");
  report("5,000 rejected entries, then a pass", rejections);
  const double rejectionRatio = static_cast<double>(rejections.peakKiB) / static_cast<double>(ten.peakKiB);

  const Measured longEntry = runWith("2\n" + std::string(255, '1') + "\n1\n1\n\x1b");
  report("one 255-character entry", longEntry);
  // Every run ends with Esc at a closing question: status 0.
  const bool ok = ten.status == 0 && many.status == 0 && rejections.status == 0 && longEntry.status == 0;
  std::printf("\nGoals\n");
  std::printf("- peak RSS of 10,000 passes over that of 10 at most 1.02: %s (%.3f)\n",
              flat(manyRatio) ? "met" : "NOT met", manyRatio);
  std::printf("- peak RSS of 5,000 rejected entries over that of 10 passes at most 1.02: %s (%.3f)\n",
              flat(rejectionRatio) ? "met" : "NOT met", rejectionRatio);
  std::printf("- every run ends with status 0: %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}
