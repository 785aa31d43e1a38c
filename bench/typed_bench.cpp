// Brindle benchmarks - the typed layer: scan and deformat against the untyped routines they stand on
//
// The rows join the table through the usual registration (time per value and
// allocations per call). The goals of the typed layer are ratios within a few
// per cent, finer than a table of separate runs can judge on a shared
// machine, so "typed goals" measures them on its own: the contenders in turn,
// a slice of calls each, the order rotated every round, and each goal's ratio
// taken per round; it prints the median ratio over the rounds with the
// lowest and highest.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// The three contenders of the %d goals, one call each on [begin, end).
void SscanfInteger(const char* begin, const char*) {
  int v = 0;
  brindle::sscanf(begin, "%d", {&v});
  benchmark::DoNotOptimize(v);
}

void ScanInteger(const char* begin, const char* end) {
  std::int32_t v = 0;
  benchmark::DoNotOptimize(brindle::scan(std::string_view(begin, static_cast<std::size_t>(end - begin)), "%d", v));
  benchmark::DoNotOptimize(v);
}

void DeformatInteger(const char* begin, const char* end) {
  std::int32_t v = 0;
  benchmark::DoNotOptimize(
      brindle::deformat(std::string_view(begin, static_cast<std::size_t>(end - begin)), "%d", v));
  benchmark::DoNotOptimize(v);
}

// A row over one list of inputs; the inputs are fetched when the row runs.
template <class Call>
void AddOver(const char* workload, const char* implementation, TextList Inputs::*list, Call call) {
  AddRaw({workload, implementation, true}, [list, call](benchmark::State& state) {
    const TextList& in = TheInputs().*list;
    Cycle c(in.size());
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) {
      const std::size_t i = c.next();
      call(in.begin[i], in.end[i]);
    }
    Finish(state, before, 1);
  });
}

std::string_view View(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

void RegisterRows() {
  // Each workload's first row is the untyped routine, the reference of its ratios.
  AddOver("typed %d", "brindle sscanf %d", &Inputs::integers, SscanfInteger);
  AddOver("typed %d", "brindle scan %d", &Inputs::integers, ScanInteger);
  AddOver("typed %d", "brindle deformat %d", &Inputs::integers, DeformatInteger);

  AddOver("typed %lf", "brindle sscanf %lf", &Inputs::reals, [](const char* b, const char*) {
    double v = 0;
    brindle::sscanf(b, "%lf", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %lf", "brindle scan %lf", &Inputs::reals, [](const char* b, const char* e) {
    double v = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%lf", v));
    benchmark::DoNotOptimize(v);
  });

  // A char array with no width in the pattern: the call gives the pattern
  // the array's width, in a buffer on the stack.
  AddOver("typed %s char[16]", "brindle sscanf %15s", &Inputs::words, [](const char* b, const char*) {
    char word[16];
    brindle::sscanf(b, "%15s", {word});
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle scan %s", &Inputs::words, [](const char* b, const char* e) {
    char word[16];
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle deformat %s", &Inputs::words, [](const char* b, const char* e) {
    char word[16];
    benchmark::DoNotOptimize(brindle::deformat(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle scan %s std::string", &Inputs::words, [](const char* b, const char* e) {
    std::string word;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });

  AddOver("typed %c", "brindle sscanf %c", &Inputs::words, [](const char* b, const char*) {
    char letter = 0;
    brindle::sscanf(b, "%c", {&letter});
    benchmark::DoNotOptimize(letter);
  });
  AddOver("typed %c", "brindle scan %c", &Inputs::words, [](const char* b, const char* e) {
    char letter = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%c", letter));
    benchmark::DoNotOptimize(letter);
  });
  AddOver("typed %c", "brindle deformat %c", &Inputs::words, [](const char* b, const char* e) {
    char letter = 0;
    benchmark::DoNotOptimize(brindle::deformat(View(b, e), "%c", letter));
    benchmark::DoNotOptimize(letter);
  });
}

// Registered before main runs the rest of the suite's registration.
const bool registered = [] {
  RegisterRows();
  return true;
}();

}  // namespace
}  // namespace bench
