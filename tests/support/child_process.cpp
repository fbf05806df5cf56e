// Starting the program under test as a child, and watching it through /proc.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testprocess {

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

int exitStatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

std::vector<std::string> defaultCommand(const std::vector<std::string>& command) {
  if (!command.empty()) return command;
  return {WURZELIX_BINARY};
}

std::vector<std::string> cleanEnvironment(const std::string& term, const std::vector<std::string>& extras) {
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  std::vector<std::string> environment = {
      std::string("PATH=") + (path ? path : "/usr/local/bin:/usr/bin:/bin"),
      std::string("HOME=") + (home ? home : "/tmp"),
      "TERM=" + term,
      "LANG=C.UTF-8",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& extra : extras) {  // an extra replaces a variable of the same name
    const bool removal = extra.find('=') == std::string::npos;  // a bare name takes it away
    const std::string name = removal ? extra + "=" : extra.substr(0, extra.find('=') + 1);
    const auto same = std::find_if(environment.begin(), environment.end(),
                                   [&](const std::string& entry) { return entry.starts_with(name); });
    if (removal) {
      if (same != environment.end()) environment.erase(same);
    } else if (same != environment.end()) {
      *same = extra;
    } else {
      environment.push_back(extra);
    }
  }
  return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, after fork: signals as a fresh process has them, no inherited descriptors, exec.
// The dispositions are reset before the mask is cleared: a signal sent early meets the default
// action, not a handler of the test program (a sanitizer's).
[[noreturn]] void execInChild(std::vector<char*>& argv, std::vector<char*>& envp) {
  for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
    if (signalNumber != SIGKILL && signalNumber != SIGSTOP) ::signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  close_range(3, ~0U, 0);
  const rlimit noCore{0, 0};  // the signal tests end it by signals that dump core
  setrlimit(RLIMIT_CORE, &noCore);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// The session leader on the pty, in the child: it starts the program in a process group of its own
// in the foreground, as a shell does, so that job control works (stop signals reach an orphaned group
// in vain), then ends as the program ended.
[[noreturn]] void runAsShell(int pidPipe, std::vector<char*>& argv, std::vector<char*>& envp) {
  sigset_t blocked;
  sigset_t before;
  sigfillset(&blocked);
  sigprocmask(SIG_BLOCK, &blocked, &before);  // until the program's child has reset its dispositions
  const pid_t program = fork();
  if (program == 0) {
    ::signal(SIGTTOU, SIG_IGN);  // taking the foreground from the background
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    execInChild(argv, envp);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (program < 0) _exit(125);
  setpgid(program, program);
  while (::write(pidPipe, &program, sizeof program) < 0 && errno == EINTR) {
  }
  close(pidPipe);
  close_range(3, ~0U, 0);
  int status = 0;
  while (waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) _exit(124);
  }
  if (WIFSIGNALED(status)) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ::signal(WTERMSIG(status), SIG_DFL);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    kill(getpid(), WTERMSIG(status));
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 123);
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

namespace {

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

}  // namespace

char processState(pid_t pid) {
  const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t nameEnd = stat.rfind(')');  // the name in parentheses may hold blanks
  return nameEnd == std::string::npos || nameEnd + 2 >= stat.size() ? '?' : stat[nameEnd + 2];
}

// What the program's main thread does, as /proc shows it: asleep in a wait for input without a time
// limit (poll or ppoll with none, a read of standard input), or anything else. The state comes
// first: a thread woken by input or a signal is runnable at once, while its system call may still
// read as the wait it is leaving.
Activity activityOf(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid) + "/";
  const char state = processState(pid);
  if (state == '?') return Activity::Unknown;
  if (state != 'S') return Activity::Busy;
  std::istringstream call(fileText(proc + "syscall"));
  std::string number;
  if (!(call >> number)) return Activity::Unknown;
  if (number == "running" || number.find_first_not_of("0123456789") != std::string::npos) return Activity::Busy;
  std::array<std::uint64_t, 3> arguments{};
  for (std::uint64_t& argument : arguments) {
    std::string word;
    if (!(call >> word)) return Activity::Unknown;
    argument = std::strtoull(word.c_str(), nullptr, 16);
  }
  const bool waitsForever = (number == "7" && static_cast<std::int32_t>(arguments[2]) == -1) ||  // poll
                            (number == "271" && arguments[2] == 0) ||                          // ppoll
                            (number == "0" && arguments[0] == 0);  // read of standard input
  return waitsForever ? Activity::AwaitsInput : Activity::Busy;
}

}  // namespace testprocess
