// Brindle benchmarks - shared pieces: the generated inputs, the allocation counter and registration
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A list of zero-terminated texts packed into one buffer, with each text's
// start and end (so length-taking peers read exactly the same bytes).
struct TextList {
  std::string storage;
  std::vector<const char*> begin;
  std::vector<const char*> end;
  std::size_t size() const { return begin.size(); }
};

// A buffer of records "<int> <double> <word>\n", zero-terminated.
struct RecordBuffer {
  std::string text;
  std::size_t records = 0;
};

// Everything the workloads read, generated once per run from a fixed seed.
struct Inputs {
  TextList integers;         // 1e5 random 32-bit integers
  TextList shortIntegers;    // 1e5 integers of 1 to 10 digits, each length as likely
  TextList reals;            // 1e5 random doubles printed with 17 significant digits
  TextList shortReals;       // 1e5 short decimals: 1 to 4 digits, a point, 1 to 4 digits
  TextList words;            // 1e5 short lower-case words
  std::string integerLines;  // the integers, one per line: the stream workloads' bytes
  std::string realLines;     // the reals, one per line
};
const Inputs& TheInputs();

// The mixed-field buffer of about `bytes` bytes (cut at a record end). The
// 10 MB buffer and its 1 KB and 1 MB prefixes are built on first use; the
// 100 MB one unless BRINDLE_BENCH_LARGE=0.
const RecordBuffer& MixedBuffer(std::size_t bytes);
bool LargeBuffersEnabled();

// Heap allocations (malloc, and so operator new) since the program started.
std::uint64_t AllocationCount();

// One benchmark of the table: a workload, who runs it, and how many values
// one call converts.
struct Entry {
  std::string workload;
  std::string implementation;
  bool brindle = false;
  double valuesPerCall = 1;
};

// Registers a benchmark whose body is one call; the loop, the values-per-call
// accounting and the allocation counter are added here.
void Add(const Entry& entry, std::function<void()> call);
// Registers a benchmark that runs its own loop (for set-up and tear-down around it).
void AddRaw(const Entry& entry, std::function<void(benchmark::State&)> body);
const std::vector<Entry>& Entries();

// Records allocs/call and values on a finished state.
void Finish(benchmark::State& state, std::uint64_t allocationsBefore, double valuesPerCall);

// A cycling index over n items.
struct Cycle {
  std::size_t i = 0, n;
  explicit Cycle(std::size_t count) : n(count) {}
  std::size_t next() {
    std::size_t r = i;
    if (++i == n) i = 0;
    return r;
  }
};

// A row over one list of inputs, each call given one input's bounds in
// turn; the inputs are fetched when the row runs.
template <class Call>
void AddOver(const char* workload, const char* implementation, bool brindle, TextList Inputs::*list, Call call) {
  AddRaw({workload, implementation, brindle}, [list, call](benchmark::State& state) {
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

}  // namespace bench

namespace bench {
// Each suite file registers its workloads; main calls them in table order.
void RegisterNumberBenchmarks();
void RegisterTextBenchmarks();
void RegisterCursorBenchmarks();
void RegisterStreamBenchmarks();
void RegisterFormatBenchmarks();
void RegisterStringBenchmarks();
}  // namespace bench

namespace bench {
// A cross-check run once before timing: returns how many of `total` values
// Brindle reads differently from the named peer (reported, never fatal).
struct Check {
  std::string description;
  std::function<std::size_t()> mismatches;
  std::size_t total;
};
void AddCheck(Check check);
}  // namespace bench
