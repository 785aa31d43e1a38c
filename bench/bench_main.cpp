// Brindle benchmarks - the driver: registers the workloads, runs them, prints the ratio table and the goals

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <map>
#include <optional>

#include "bench_common.h"

namespace bench {
namespace {

std::vector<Entry>& MutableEntries() {
  static std::vector<Entry> entries;
  return entries;
}
std::vector<Check>& Checks() {
  static std::vector<Check> checks;
  return checks;
}

std::string BenchmarkName(const Entry& e) {
  std::string name = e.workload + "/" + e.implementation;
  std::replace(name.begin(), name.end(), ' ', '_');
  return name;
}

}  // namespace

const std::vector<Entry>& Entries() { return MutableEntries(); }
void AddCheck(Check check) { Checks().push_back(std::move(check)); }

void Finish(benchmark::State& state, std::uint64_t allocationsBefore, double valuesPerCall) {
  const double calls = static_cast<double>(state.iterations());
  const double allocations = static_cast<double>(AllocationCount() - allocationsBefore);
  state.counters["allocs/call"] = calls > 0 ? allocations / calls : 0;
  state.SetItemsProcessed(static_cast<std::int64_t>(calls * valuesPerCall));
}

void AddRaw(const Entry& entry, std::function<void(benchmark::State&)> body) {
  MutableEntries().push_back(entry);
  benchmark::RegisterBenchmark(BenchmarkName(entry).c_str(),
                               [body = std::move(body)](benchmark::State& state) { body(state); })
      ->Unit(benchmark::kNanosecond)
      // With repetitions the table takes the fastest: on a shared machine
      // other work only ever adds time.
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void Add(const Entry& entry, std::function<void()> call) {
  const double values = entry.valuesPerCall;
  AddRaw(entry, [call = std::move(call), values](benchmark::State& state) {
    const std::uint64_t before = AllocationCount();
    for (auto _ : state) call();
    Finish(state, before, values);
  });
}

namespace {

struct Measured {
  double nsPerValue;
  double allocsPerCall;
};

// Keeps each benchmark's time per value (the fastest repetition when they run)
// while the console reporter prints as usual.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Measured> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (run.run_type == Run::RT_Aggregate && !fastest) continue;
      const std::string name = run.run_name.str();
      if (!fastest && fastest_.count(name)) continue;
      if (fastest) fastest_[name] = true;
      const auto entry = valuesPerCall.find(name);
      const double values = entry == valuesPerCall.end() ? 1 : entry->second;
      const auto allocs = run.counters.find("allocs/call");
      // Every benchmark reports in nanoseconds; an aggregate holds its statistic per iteration too.
      results[name] = {run.GetAdjustedRealTime() / values, allocs == run.counters.end() ? 0 : allocs->second.value};
    }
  }

  std::map<std::string, double> valuesPerCall;

 private:
  std::map<std::string, bool> fastest_;
};

std::optional<Measured> Find(const TableReporter& r, const std::string& workload, const std::string& implementation) {
  auto it = r.results.find(BenchmarkName({workload, implementation}));
  if (it == r.results.end()) return std::nullopt;
  return it->second;
}

void PrintTable(const TableReporter& r) {
  std::printf("\n%-22s %-32s %12s %12s %11s\n", "workload", "implementation", "ns/value", "allocs/call",
              "vs Brindle");
  std::vector<std::string> workloads;
  for (const Entry& e : Entries())
    if (std::find(workloads.begin(), workloads.end(), e.workload) == workloads.end()) workloads.push_back(e.workload);
  for (const std::string& w : workloads) {
    std::optional<Measured> reference;
    for (const Entry& e : Entries())
      if (e.workload == w && e.brindle && !reference) reference = Find(r, e.workload, e.implementation);
    bool first = true;
    for (const Entry& e : Entries()) {
      if (e.workload != w) continue;
      auto m = Find(r, e.workload, e.implementation);
      if (!m) continue;
      if (first) std::printf("%s\n", std::string(93, '-').c_str());
      char ratio[32] = "";
      if (reference) std::snprintf(ratio, sizeof ratio, "%.2fx", m->nsPerValue / reference->nsPerValue);
      std::printf("%-22s %-32s %12.2f %12.2f %11s\n", first ? w.c_str() : "", e.implementation.c_str(),
                  m->nsPerValue, m->allocsPerCall, ratio);
      first = false;
    }
  }
  std::printf("(vs Brindle: the row's time per value over the workload's first Brindle row; above 1 means "
              "Brindle is faster)\n");
}

// A goal compares two rows: time(numerator) / time(denominator) must reach
// at least `atLeast`, or stay at most `atMost`.
struct Goal {
  const char* text;
  const char* numWorkload;
  const char* numImplementation;
  const char* denWorkload;
  const char* denImplementation;
  double atLeast = 0, atMost = 0;
};

int PrintGoals(const TableReporter& r, const std::string& largestCursor) {
  const std::string cursorWorkload = "cursor " + largestCursor;
  const Goal goals[] = {
      {"%d at least 4x faster than glibc sscanf", "int %d", "glibc sscanf %d", "int %d", "brindle sscanf %d", 4, 0},
      {"%d within 1.5x of std::from_chars", "int %d", "brindle sscanf %d", "int %d", "std::from_chars", 0, 1.5},
      {"%lf at least 3x faster than glibc sscanf", "real %lf", "glibc sscanf %lf", "real %lf", "brindle sscanf %lf", 3,
       0},
      {"%Lf at least 2x faster than glibc strtold", "real %Lf", "strtold", "real %Lf", "brindle sscanf %Lf", 2, 0},
      {"%s at least 2.5x faster than glibc sscanf", "word %s", "glibc sscanf %s", "word %s", "brindle sscanf %s", 2.5,
       0},
      {"%[a-z] at least 2.5x faster than glibc sscanf", "word %[a-z]", "glibc sscanf %[a-z]", "word %[a-z]",
       "brindle sscanf %[a-z]", 2.5, 0},
      {"DeFormat %d within 1.2x of sscanf %d", "int %d", "brindle DeFormat %d", "int %d", "brindle sscanf %d", 0, 1.2},
      {"fscanf memory stream at least 2x glibc fmemopen", "stream memory %d", "glibc fscanf fmemopen",
       "stream memory %d", "brindle fscanf TMemoryStream", 2, 0},
      {"fscanf memory stream within 2x of sscanf %d", "stream memory %d", "brindle fscanf TMemoryStream", "int %d",
       "brindle sscanf %d", 0, 2},
      // Growth is measured from 1 MB, not 1 KB: the 1 KB buffer is 26 records
      // read over and over, which the branch predictor learns, so its time
      // per value is lower than any buffer of fresh records can give with the
      // same instructions per record.
      {"", cursorWorkload.c_str(), "brindle sscanfCore", "cursor 1MB", "brindle sscanfCore", 0, 1.5},
  };
  std::printf("\n%-52s %10s %10s  %s\n", "goal", "ratio", "target", "status");
  int unmet = 0;
  for (const Goal& g : goals) {
    std::string text = *g.text ? g.text : "sscanfCore time per value linear (" + largestCursor + " vs 1MB)";
    auto num = Find(r, g.numWorkload, g.numImplementation);
    auto den = Find(r, g.denWorkload, g.denImplementation);
    char target[32];
    std::snprintf(target, sizeof target, g.atLeast > 0 ? ">= %.2f" : "<= %.2f", g.atLeast > 0 ? g.atLeast : g.atMost);
    if (!num || !den) {
      std::printf("%-52s %10s %10s  %s\n", text.c_str(), "-", target, "not measured");
      ++unmet;
      continue;
    }
    const double ratio = num->nsPerValue / den->nsPerValue;
    const bool met = g.atLeast > 0 ? ratio >= g.atLeast : ratio <= g.atMost;
    if (!met) ++unmet;
    std::printf("%-52s %9.2fx %10s  %s\n", text.c_str(), ratio, target, met ? "met" : "NOT MET");
  }
  return unmet;
}

// BRINDLE_BENCH_CHECKS=0 skips them (for profiling runs).
void RunChecks() {
  const char* enabled = std::getenv("BRINDLE_BENCH_CHECKS");
  if (Checks().empty() || (enabled != nullptr && std::string_view(enabled) == "0")) return;
  std::printf("Cross-checks against the peers (before timing):\n");
  for (const Check& c : Checks())
    std::printf("  %-60s %zu of %zu differ\n", c.description.c_str(), c.mismatches(), c.total);
  std::fflush(stdout);
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterNumberBenchmarks();
  bench::RegisterTextBenchmarks();
  bench::RegisterCursorBenchmarks();
  bench::RegisterStreamBenchmarks();
  bench::RegisterFormatBenchmarks();
  bench::RegisterStringBenchmarks();
  bench::RunChecks();
  bench::TableReporter reporter;
  for (const bench::Entry& e : bench::Entries()) reporter.valuesPerCall[bench::BenchmarkName(e)] = e.valuesPerCall;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bench::PrintTable(reporter);
  bench::PrintGoals(reporter, bench::LargeBuffersEnabled() ? "100MB" : "10MB");
  benchmark::Shutdown();
  return 0;
}
