// Bairstow's iteration on a thread of its own while the caller's thread asks the exact stage, so
// that a pass waits for the longer of the two rather than their sum. The stage stays on the
// caller's thread with everything that comes with it (its loading, its errors, its end for error 7,
// its libraries' caches); the worker only computes on copies it owns, raises nothing and allocates
// nothing, and its iteration is bounded by the passes of one polynomial.
#include <pthread.h>
#include <signal.h>

#include <cfenv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "rootfinder_internal.h"

// The one worker and its job. One thread serves every pass, so that a pass pays for no thread's
// start. It lives to the end of the process, never destroyed: its thread waits on it between
// passes, also while the program ends.
struct BairstowWorker {
  enum class State { idle, queued, done };
  std::mutex mutex;
  std::condition_variable changed;
  State state = State::idle;
  RealArray coefficients{};
  RealArray rootReal{};
  RealArray rootImag{};
  int degree = 0;
  double epsilon = 0.0;
  std::fenv_t environment{};
  BairstowOutcome outcome = BairstowOutcome::settled;
  std::exception_ptr failure;
};

namespace {

using Worker = BairstowWorker;
using JobState = BairstowWorker::State;

// The name the thread shows (top -H, a debugger, /proc).
constexpr const char* kThreadName = "bairstow";

void work(Worker& worker) {
  pthread_setname_np(pthread_self(), kThreadName);
  std::unique_lock lock(worker.mutex);
  for (;;) {
    worker.changed.wait(lock, [&] { return worker.state == JobState::queued; });
    lock.unlock();
    // The caller's rounding and precision: the roots keep the bits they get on its thread.
    std::fesetenv(&worker.environment);
    try {
      worker.outcome = bairstowRoots(worker.coefficients, worker.rootReal, worker.rootImag, worker.degree,
                                     worker.epsilon, kPassCap, nullptr);
    } catch (...) {
      worker.failure = std::current_exception();
    }
    lock.lock();
    worker.state = JobState::done;
    worker.changed.notify_all();
  }
}

// The signals of the world outside (Ctrl+C sent by kill, SIGTERM, a hangup, a stop, a resize) go
// to the program's own thread, whose handlers give the terminal back; the worker holds them back.
// A fault of the worker's own stays open to it: blocked, it would end the process without the
// handler that gives the terminal back.
bool startThread(Worker& worker) {
  sigset_t held;
  sigset_t old;
  sigfillset(&held);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
  pthread_sigmask(SIG_BLOCK, &held, &old);  // the new thread starts with the mask of this one
  bool started = true;
  try {
    std::thread(work, std::ref(worker)).detach();
  } catch (const std::exception&) {
    started = false;  // no thread or no memory for one: the caller's thread iterates itself
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return started;
}

// The worker, its thread started on first use (tried again on the next pass where it could not
// be); null when there is none.
Worker* startedWorker() {
  static std::mutex starting;
  static Worker* worker = nullptr;
  static bool running = false;
  const std::lock_guard lock(starting);
  if (worker == nullptr) worker = new (std::nothrow) Worker;
  if (worker != nullptr && !running) running = startThread(*worker);
  return running ? worker : nullptr;
}

}  // namespace

BairstowBeside::BairstowBeside(const RealArray& coefficients, const RealArray& rootReal,
                               const RealArray& rootImag, int degree, double epsilon)
    : coefficients_(coefficients), degree_(degree), epsilon_(epsilon) {
  Worker* const worker = startedWorker();
  if (worker == nullptr) return;
  const std::lock_guard lock(worker->mutex);
  if (worker->state != JobState::idle) return;  // another thread's pass has it
  worker->coefficients = coefficients;
  worker->rootReal = rootReal;
  worker->rootImag = rootImag;
  worker->degree = degree;
  worker->epsilon = epsilon;
  std::fegetenv(&worker->environment);
  worker->failure = nullptr;
  worker->state = JobState::queued;
  worker->changed.notify_all();
  worker_ = worker;
}

namespace {

void waitForTheJob(Worker& worker, std::unique_lock<std::mutex>& lock) {
  worker.changed.wait(lock, [&] { return worker.state == JobState::done; });
  worker.state = JobState::idle;
}

}  // namespace

// Left by an error of the stage before its result was taken: the iteration ends within its bound
// and the worker is free for the next pass.
BairstowBeside::~BairstowBeside() {
  if (worker_ == nullptr) return;
  std::unique_lock lock(worker_->mutex);
  waitForTheJob(*worker_, lock);
}

BairstowOutcome BairstowBeside::finish(RealArray& rootReal, RealArray& rootImag) {
  if (worker_ == nullptr) {
    return bairstowRoots(coefficients_, rootReal, rootImag, degree_, epsilon_, kPassCap, nullptr);
  }
  Worker* const worker = std::exchange(worker_, nullptr);
  std::unique_lock lock(worker->mutex);
  waitForTheJob(*worker, lock);
  if (worker->failure) std::rethrow_exception(std::exchange(worker->failure, nullptr));
  rootReal = worker->rootReal;
  rootImag = worker->rootImag;
  return worker->outcome;
}
