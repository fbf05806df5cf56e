// parseNumber against the C library's strtod on the same typed numbers, in one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "line_input.h"

namespace {

// Times two number readers over the same fixed texts and prints their cost per call side by side.
// Two sets of texts are built once from fixed seeds and shared by the agreement check and both
// benchmarks. main lets nothing be timed until both readers give equal doubles on each text. The
// reporter then stores each run's time under its benchmark name, and main looks those names up to
// work out the ratios.
constexpr int kCount = 100'000;

// The first digit is 1 to 9, so a text has no leading zero and its value is never 0.
std::string digitsOf(std::mt19937_64& random, int count) {
  std::string digits(1, static_cast<char>('1' + random() % 9));
  for (int i = 1; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

std::string exponentText(int exponent) {
  char text[16];
  std::snprintf(text, sizeof text, "E%d", exponent);
  return text;
}

// `at` may run from 0 to digits.size(): "125" becomes ".125" at 0 and "125." at 3. Beyond that
// substr throws.
std::string withPoint(const std::string& digits, std::size_t at) {
  return digits.substr(0, at) + "." + digits.substr(at);
}

// What people type as coefficients: 1 to 6 digits, a sign now and then, a point in half of them,
// an exponent in a tenth (2, -3, 0.125, 1E-9, 12.75, 3.14159).
std::vector<std::string> typedNumbers() {
  std::mt19937_64 random(3);
  std::vector<std::string> texts;
  for (int i = 0; i < kCount; ++i) {
    std::string digits = digitsOf(random, 1 + static_cast<int>(random() % 6));
    if (random() % 2 == 0) digits = withPoint(digits, random() % (digits.size() + 1));
    if (random() % 10 == 0) digits += exponentText(static_cast<int>(random() % 19) - 9);
    texts.push_back(random() % 3 == 0 ? std::string("-") + digits : digits);
  }
  return texts;
}

// Long numbers: 16 to 18 digits, the point anywhere, exponents over nearly the whole double range (never beyond it).
std::vector<std::string> longNumbers() {
  std::mt19937_64 random(5);
  std::vector<std::string> texts;
  for (int i = 0; i < kCount; ++i) {
    std::string digits = digitsOf(random, 16 + static_cast<int>(random() % 3));
    digits = withPoint(digits, random() % (digits.size() + 1));
    // Exponents run from -300 to 288. The largest value stays below 1E18 * 1E288 = 1E306 and the
    // smallest is at least 0.1 * 1E-300 = 1E-301, so none overflows or becomes subnormal.
    digits += exponentText(static_cast<int>(random() % 589) - 300);
    texts.push_back(digits);
  }
  return texts;
}

const std::vector<std::string>& texts(int set) {
  // The first call builds both sets, whichever is asked for; later calls return references to the
  // same vectors. main's check makes that call before any timing.
  static const std::vector<std::string> typed = typedNumbers();
  static const std::vector<std::string> wide = longNumbers();
  return set == 0 ? typed : wide;
}

void parseNumberDouble(benchmark::State& state) {
  const std::vector<std::string>& inputs = texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& text : inputs) {
      std::optional<double> value = parseNumber(text, NumberTarget::Double);
      // Without this the compiler could drop a call whose result nobody reads.
      benchmark::DoNotOptimize(value);
    }
  }
}

void cLibraryStrtod(benchmark::State& state) {
  const std::vector<std::string>& inputs = texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& text : inputs) {
      double value = std::strtod(text.c_str(), nullptr);
      benchmark::DoNotOptimize(value);
    }
  }
}

// Each Arg is the set number given to texts() and becomes the name's ending, as in
// "parseNumberDouble/1", which main searches for. The unit must fit the factor 1e3 in ReportRuns.
BENCHMARK(parseNumberDouble)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(cLibraryStrtod)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // The adjusted time comes in the benchmark's own unit: 2500 microseconds per iteration are 2.5E6
  // ns, over 100,000 calls 25 ns each. A later run of the same name replaces the earlier figure.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // microseconds per iteration of kCount calls
      nsPerCall[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e3 / kCount;
    }
  }
  std::map<std::string, double> nsPerCall;
};

// The two must agree on every text, or the comparison means nothing.
bool sameResults(int set) {
  for (const std::string& text : texts(set)) {
    const std::optional<double> value = parseNumber(text, NumberTarget::Double);
    // The empty result is tested first, so the optional is never read without a value. The
    // comparison is exact: a difference in the last bit already fails.
    if (!value || *value != std::strtod(text.c_str(), nullptr)) {
      std::printf("differs on %s\n", text.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!sameResults(0) || !sameResults(1)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const char* setNames[] = {"typed coefficients (1 to 6 digits)", "16 to 18 digits, exponents -300..288"};
  for (int set = 0; set < 2; ++set) {
    const std::string arg = set == 0 ? "/0" : "/1";
    const auto ns = [&](const char* name) {
      std::string key = name;
      key += arg;
      const auto found = reporter.nsPerCall.find(key);
      // A benchmark left out by a command-line filter has no entry; 0.0 marks it, and the set is
      // then skipped before the division.
      return found == reporter.nsPerCall.end() ? 0.0 : found->second;
    };
    const double ours = ns("parseNumberDouble");
    const double theirs = ns("cLibraryStrtod");
    if (ours == 0.0 || theirs == 0.0) continue;
    std::printf("\n%d numbers, %s (ns per call):\n", kCount, setNames[set]);
    std::printf("  parseNumber (double)   %7.1f   %.2f of strtod\n", ours, ours / theirs);
    std::printf("  strtod                 %7.1f\n", theirs);
    // The goal is only printed; missing it does not change the exit status.
    std::printf("  goal, not slower than strtod: %s\n", ours <= theirs ? "met" : "NOT met");
  }
  return 0;
}
