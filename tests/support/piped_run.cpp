// The program with standard input, output and error on pipes, in a session of its own without a
// terminal: what it wrote and how it ended.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <utility>

#include "child_process.h"
#include "vterm_session.h"

using namespace testprocess;

namespace {

// The program's end of each pipe is in the child; these are the test's ends, -1 once closed.
struct PipedChild {
  pid_t pid = -1;
  int input = -1;
  int output = -1;
  int errors = -1;
};

void closeAll(std::initializer_list<int> fds) {
  for (const int fd : fds) {
    if (fd >= 0) close(fd);
  }
}

// Starts the command on three pipes; false (and a test failure) when that cannot be done.
bool startPiped(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
                PipedChild& child) {
  int toChild[2];
  int fromChild[2];
  int errorsFromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0 ||
      pipe2(errorsFromChild, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
    return false;
  }
  std::vector<std::string> argv = defaultCommand(command);
  std::vector<std::string> environment = cleanEnvironment("xterm-256color", extraEnvironment);
  std::vector<char*> argvPointers = pointersTo(argv);
  std::vector<char*> envPointers = pointersTo(environment);

  const pid_t pid = fork();
  if (pid == 0) {
    setsid();  // no controlling terminal: nothing may reach the terminal the tests run in
    dup2(toChild[0], STDIN_FILENO);
    dup2(fromChild[1], STDOUT_FILENO);
    dup2(errorsFromChild[1], STDERR_FILENO);
    execInChild(argvPointers, envPointers);
  }
  closeAll({toChild[0], fromChild[1], errorsFromChild[1]});
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    closeAll({toChild[1], fromChild[0], errorsFromChild[0]});
    return false;
  }
  child = PipedChild{pid, toChild[1], fromChild[0], errorsFromChild[0]};
  setNonBlocking(child.input);
  setNonBlocking(child.output);
  setNonBlocking(child.errors);
  return true;
}

// Writes what the pipe takes of the input; closes it at the end of the input or when the program
// no longer reads.
void writeSome(int& fd, std::string_view& input) {
  const ssize_t written = ::write(fd, input.data(), input.size());
  if (written > 0) input.remove_prefix(static_cast<std::size_t>(written));
  if ((written < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
    close(fd);  // the end of input
    fd = -1;
  }
}

// Reads everything there is; closes the pipe at its end.
void readAll(int& fd, std::string& text) {
  std::array<char, 65536> buffer{};
  for (;;) {
    const ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      text.append(buffer.data(), static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
    close(fd);
    fd = -1;
    return;
  }
}

// Feeds the input and collects both outputs until all three pipes are closed or the deadline.
void exchange(PipedChild& child, std::string_view input, Clock::time_point deadline, PipedRun& run) {
  if (input.empty()) closeAll({std::exchange(child.input, -1)});
  while ((child.input >= 0 || child.output >= 0 || child.errors >= 0) && Clock::now() < deadline) {
    std::array<pollfd, 3> slots{pollfd{child.input, POLLOUT, 0}, pollfd{child.output, POLLIN, 0},
                                pollfd{child.errors, POLLIN, 0}};
    if (::poll(slots.data(), slots.size(), std::min(millisecondsUntil(deadline), 100)) < 0 && errno != EINTR) break;
    if (child.input >= 0 && slots[0].revents != 0) writeSome(child.input, input);
    if (child.output >= 0) readAll(child.output, run.output);
    if (child.errors >= 0) readAll(child.errors, run.errors);
  }
  closeAll({child.input, child.output, child.errors});
}

// Waits for the program's end until the deadline, then kills it.
void reap(pid_t pid, Clock::time_point deadline, PipedRun& run) {
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.exitStatus = exitStatusOf(status);
      return;
    }
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.timedOut = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

PipedRun runPiped(std::string_view input, std::chrono::milliseconds timeout,
                  const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment) {
  // A program that ends before it has read everything must not kill the test with SIGPIPE.
  static const bool pipeSignalIgnored = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)pipeSignalIgnored;

  PipedRun run;
  PipedChild child;
  if (!startPiped(command, extraEnvironment, child)) return run;
  const auto deadline = Clock::now() + timeout;
  exchange(child, input, deadline, run);
  reap(child.pid, deadline, run);
  return run;
}
