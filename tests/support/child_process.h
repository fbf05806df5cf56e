// What the terminal session and the piped run share: starting the program under test as a child
// with a clean environment, its exit status, and a look at what it is doing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testprocess {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, 0 when it has passed, at most a minute.
int millisecondsUntil(Clock::time_point deadline);

// The exit status of a wait status, 128 + the signal for one ended by a signal, -1 otherwise.
int exitStatusOf(int waitStatus);

// The command given, or the Wurzelix binary for an empty one.
std::vector<std::string> defaultCommand(const std::vector<std::string>& command);

// PATH, HOME, TERM and LANG like a login shell, the sanitizer settings of the test run, extras
// ("NAME=value", replacing a variable of that name).
std::vector<std::string> cleanEnvironment(const std::string& term, const std::vector<std::string>& extras);

// The strings as the null-ended pointer array execve takes; they must outlive it.
std::vector<char*> pointersTo(std::vector<std::string>& strings);

// In the child, after fork: signals as a fresh process has them, no inherited descriptors, exec.
[[noreturn]] void execInChild(std::vector<char*>& argv, std::vector<char*>& envp);

// The session leader on the pty, in the child: starts the program in a process group of its own in
// the foreground, as a shell does, sends its pid through pidPipe, then ends as the program ended.
[[noreturn]] void runAsShell(int pidPipe, std::vector<char*>& argv, std::vector<char*>& envp);

void setNonBlocking(int fd);

// The process's state as /proc shows it ('S' asleep, 'R' running, 'T' stopped ...); '?' where /proc
// does not tell.
char processState(pid_t pid);

enum class Activity { AwaitsInput, Busy, Unknown };

// What the program's main thread does, as /proc shows it: asleep in a wait for input without a
// time limit, anything else, or Unknown where /proc does not tell.
Activity activityOf(pid_t pid);

}  // namespace testprocess
