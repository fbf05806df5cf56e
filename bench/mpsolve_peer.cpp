// MPSolve on exact rational coefficients, in a process of its own: some inputs (a subnormal leading
// coefficient among them) make it raise SIGFPE or run on, and neither may end the benchmark. The
// worker is forked once, gets each polynomial through a pipe, times MPSolve itself and answers with
// the time and the roots; a worker that dies or says nothing in time is killed and forked anew.
#include <gmp.h>
#include <mps/mps.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "rootfinder_peers.h"

namespace {

constexpr int kAnswerMilliseconds = 5000;

// significand * 10^decimalExponent * 2^binaryExponent, exactly.
void toRational(mpq_t out, const ExactStageCoefficient& c) {
  mpz_t power;
  mpz_init(power);
  mpq_set_si(out, c.significand, 1);
  mpz_ui_pow_ui(power, 10, static_cast<unsigned long>(std::abs(c.decimalExponent)));
  if (c.decimalExponent >= 0) {
    mpz_mul(mpq_numref(out), mpq_numref(out), power);
  } else {
    mpz_mul(mpq_denref(out), mpq_denref(out), power);
  }
  if (c.binaryExponent >= 0) {
    mpq_mul_2exp(out, out, static_cast<mp_bitcnt_t>(c.binaryExponent));
  } else {
    mpq_div_2exp(out, out, static_cast<mp_bitcnt_t>(-c.binaryExponent));
  }
  mpq_canonicalize(out);
  mpz_clear(power);
}

struct Request {
  int degree;
  ExactStageArray coefficients;
};

struct Answer {
  double nanoseconds;
  int count;  // 0 when MPSolve reported an error
  PeerRoot roots[kMaxDegree];
};

Answer solve(const Request& request) {
  const int degree = request.degree;
  Answer answer{};
  const auto start = std::chrono::steady_clock::now();
  mps_context* context = mps_context_new();
  mps_monomial_poly* polynomial = mps_monomial_poly_new(context, degree);
  mpq_t re, im;
  mpq_init(re);
  mpq_init(im);
  for (int k = 0; k <= degree; ++k) {
    toRational(re, request.coefficients[k]);
    mps_monomial_poly_set_coefficient_q(context, polynomial, k, re, im);
  }
  mps_context_set_input_poly(context, MPS_POLYNOMIAL(polynomial));
  mps_context_select_algorithm(context, MPS_ALGORITHM_SECULAR_GA);
  mps_context_set_output_prec(context, 53);
  mps_context_set_output_goal(context, MPS_OUTPUT_GOAL_APPROXIMATE);
  mps_mpsolve(context);
  cplx_t* found = cplx_valloc(degree);
  auto* radius = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(degree)));
  const bool failed = mps_context_has_errors(context);
  if (!failed) mps_context_get_roots_d(context, &found, &radius);
  answer.nanoseconds =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (!failed) {
    answer.count = degree;
    for (int k = 0; k < degree; ++k) {
      // A disc about a root of a real polynomial that meets the real axis holds a real root as far
      // as MPSolve can tell; the sign of its imaginary part is noise, and a reader takes it as 0.
      const double imag = std::fabs(cplx_Im(found[k])) <= radius[k] ? 0.0 : cplx_Im(found[k]);
      answer.roots[k] = {cplx_Re(found[k]), imag};
    }
  }
  std::free(radius);
  cplx_vfree(found);
  mpq_clear(re);
  mpq_clear(im);
  mps_monomial_poly_free(context, MPS_POLYNOMIAL(polynomial));
  mps_context_free(context);
  return answer;
}

bool readAll(int fd, void* data, std::size_t size, int milliseconds) {
  auto* bytes = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    if (milliseconds >= 0) {
      pollfd ready{fd, POLLIN, 0};
      if (poll(&ready, 1, milliseconds) <= 0) return false;
    }
    const ssize_t n = read(fd, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

[[noreturn]] void serve(int from, int to) {
  // One thread, as the exact stage has; read when the first context is made.
  setenv("MPS_JOBS", "1", 1);
  for (Request request{}; readAll(from, &request, sizeof request, -1);) {
    const Answer answer = solve(request);
    if (!writeAll(to, &answer, sizeof answer)) break;
  }
  _exit(0);
}

struct Worker {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
};

Worker worker;

bool startWorker() {
  signal(SIGPIPE, SIG_IGN);
  int request[2], answer[2];
  if (pipe2(request, O_CLOEXEC) != 0) return false;
  if (pipe2(answer, O_CLOEXEC) != 0) {
    close(request[0]);
    close(request[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(request[1]);
    close(answer[0]);
    serve(request[0], answer[1]);
  }
  close(request[0]);
  close(answer[1]);
  worker = {pid, request[1], answer[0]};
  return pid > 0;
}

void stopWorker() {
  close(worker.to);
  close(worker.from);
  kill(worker.pid, SIGKILL);
  waitpid(worker.pid, nullptr, 0);
  worker = Worker{};
}

}  // namespace

PeerResult mpsolveRoots(const ExactStageArray& coefficients, int degree) {
  PeerResult result;
  if (worker.pid < 0 && !startWorker()) return result;
  const Request request{degree, coefficients};
  const auto start = std::chrono::steady_clock::now();
  Answer answer{};
  if (!writeAll(worker.to, &request, sizeof request) ||
      !readAll(worker.from, &answer, sizeof answer, kAnswerMilliseconds)) {
    // Crashed or still running: a failure, timed until it was seen.
    stopWorker();
    result.nanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    return result;
  }
  result.nanoseconds = answer.nanoseconds;
  result.failed = answer.count != degree;
  for (int k = 0; k < answer.count; ++k) result.roots.push_back(answer.roots[k]);
  return result;
}
