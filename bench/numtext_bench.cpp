// The decimal digits and the standard text of a double against the C library's "%.15e" and
// std::to_chars (scientific, 15 decimals), on the same million doubles in one run.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "numtext.h"

namespace {

// Measures what it costs to turn doubles into decimal digits and text, beside two library routines
// that write 16 significant digits. Each of the four benchmarks walks the same two cached sets of
// values, one pass over a set being one iteration. The reporter passes results on to the console
// and keeps the time per call by name. After all runs main pairs the names with the sets and
// prints each cost as a share of the library routines' cost.
constexpr int kCount = 1'000'000;

// Doubles over every binary exponent, subnormals included, random significands and signs.
std::vector<double> spreadDoubles() {
  std::mt19937_64 random(7);
  std::vector<double> values;
  values.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    // The biased exponent runs from 0 to 2046; 2047 is left out because it encodes infinity and
    // NaN. Cycling through them gives each exponent 488 or 489 values.
    const std::uint64_t exponent = static_cast<std::uint64_t>(i % 2047);
    std::uint64_t fraction = random() & ((std::uint64_t{1} << 52) - 1);
    // Exponent 0 with fraction 0 would be zero; fraction 1 makes it the smallest subnormal
    // instead.
    if (exponent == 0 && fraction == 0) fraction = 1;
    const std::uint64_t sign = random() & (std::uint64_t{1} << 63);
    // The fields are joined in the IEEE 754 layout: sign in bit 63, exponent from bit 52, fraction
    // below. Exponent 1023 with fraction 0 would give 1.0.
    values.push_back(std::bit_cast<double>(sign | (exponent << 52) | fraction));
  }
  return values;
}

// Numbers like the program shows: magnitudes 1E-6 to 1E6, random significands.
std::vector<double> programDoubles() {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  // Both ends are included, so the 13 powers of ten are equally likely; drawing the value itself
  // uniformly would leave hardly any small numbers.
  std::uniform_int_distribution<int> power(-6, 6);
  std::vector<double> values;
  values.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    const double sign = (random() & 1) != 0 ? -1.0 : 1.0;
    values.push_back(sign * mantissa(random) * std::pow(10.0, power(random)));
  }
  return values;
}

const std::vector<double>& doubles(int set) {
  // Both sets are built at the first call. The benchmarks make that call ahead of their state
  // loop, where the clock is not yet running.
  static const std::vector<double> spread = spreadDoubles();
  static const std::vector<double> program = programDoubles();
  return set == 0 ? spread : program;
}

void digitsOnly(benchmark::State& state) {
  const std::vector<double>& values = doubles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const double x : values) {
      DecimalDigits d = toDecimalDigits(x);
      benchmark::DoNotOptimize(d);
    }
  }
}

void standardText(benchmark::State& state) {
  const std::vector<double>& values = doubles(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const double x : values) {
      std::string text = numberToText(x);  // toDecimalDigits, then the layout
      // Handing out the pointer and then clobbering memory makes the compiler treat the characters
      // as read, so it must really write them. The string's construction and destruction count in
      // the time.
      benchmark::DoNotOptimize(text.data());
      benchmark::ClobberMemory();
    }
  }
}

void cLibrary(benchmark::State& state) {
  const std::vector<double>& values = doubles(static_cast<int>(state.range(0)));
  // The longest text, such as "-1.234567890123456e-308", has 23 characters and a closing null, so
  // 40 bytes are enough.
  char buffer[40];
  for (auto _ : state) {
    for (const double x : values) {
      std::snprintf(buffer, sizeof buffer, "%.15e", x);
      benchmark::DoNotOptimize(buffer);
      benchmark::ClobberMemory();
    }
  }
}

void toChars(benchmark::State& state) {
  const std::vector<double>& values = doubles(static_cast<int>(state.range(0)));
  char buffer[40];
  for (auto _ : state) {
    for (const double x : values) {
      auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 15);
      // The end pointer leads into the buffer, so letting it escape keeps the written characters
      // too. to_chars adds no closing null.
      benchmark::DoNotOptimize(result.ptr);
      benchmark::ClobberMemory();
    }
  }
}

// The set number ends up in the name, as in "digitsOnly/0", the key main builds. Another unit here
// would need another factor in ReportRuns.
BENCHMARK(digitsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(standardText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(cLibrary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(toChars)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The console report, and the time per call of every run kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The factor 1e6 turns milliseconds into nanoseconds and the division is by the number of
    // calls; they cancel only while kCount is a million. A pass of 45 ms then means 45 ns per
    // call.
    for (const Run& run : runs) {
      // Milliseconds per iteration of a million calls: ns per call = ms * 1e6 / 1e6.
      nsPerCall[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e6 / kCount;
    }
  }
  std::map<std::string, double> nsPerCall;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const char* setNames[] = {"every binary exponent", "magnitudes 1E-6 to 1E6"};
  for (int set = 0; set < 2; ++set) {
    std::string arg = std::to_string(set);
    arg.insert(arg.begin(), '/');  // not "/" + text: GCC 12 warns falsely on that in Release
    auto ns = [&](const char* name) {
      const auto found = reporter.nsPerCall.find(name + arg);
      return found == reporter.nsPerCall.end() ? 0.0 : found->second;
    };
    const double digits = ns("digitsOnly");
    const double text = ns("standardText");
    // This local hides the C function of the same name, so the output below has to call
    // std::printf.
    const double printf = ns("cLibrary");
    const double chars = ns("toChars");
    // These two are the divisors of the ratios below; either is 0.0 when a filter kept its
    // benchmark from running.
    if (printf == 0.0 || chars == 0.0) continue;
    std::printf("\n%d doubles, %s (ns per call):\n", kCount, setNames[set]);
    std::printf("  toDecimalDigits               %7.1f   %.3f of snprintf, %.3f of to_chars\n",
                digits, digits / printf, digits / chars);
    std::printf("  numberToText (with digits)    %7.1f   %.3f of snprintf, %.3f of to_chars\n",
                text, text / printf, text / chars);
    std::printf("  snprintf(\"%%.15e\")             %7.1f\n", printf);
    std::printf("  std::to_chars scientific 15   %7.1f\n", chars);
    // The whole text is judged, digits included: with snprintf at 300 ns, numberToText may take up
    // to 100 ns. The verdict leaves the exit status at 0.
    std::printf("  goal, at most a third of snprintf: %s\n", text <= printf / 3 ? "met" : "NOT met");
  }
  return 0;
}
