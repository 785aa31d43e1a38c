// Brindle benchmarks - the driver: runs every workload's rows in turn for several rounds and processes, then prints the ratio table and the goals
//
// A machine shared with other work speeds up and slows down by tens of per
// cent from one second to the next, and the same binary runs a few per cent
// faster or slower from one process to the next with where address-space
// randomisation puts its code, stack and data. So no figure here is one run:
//   - a round runs every row of a workload for one short slice each, back to
//     back, in an order that turns by one row each round, so that a row and
//     the peers it is compared with are measured within a fraction of a
//     second of each other;
//   - each ratio is taken within one round (time of one row over time of the
//     other, both from that round) and a goal is judged on the median of those
//     per-round ratios, printed with their spread;
//   - several processes, each started afresh (so each with its own address
//     layout), run the rounds one after the other; the median pools the rounds
//     of all of them, and each process's own median is printed as well.
// Times are CPU time per value, which leaves out the time the process waits
// for a processor on a loaded machine.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string_view>

#include "bench_common.h"

namespace bench {
namespace {

// The driver's own options (Google Benchmark takes the rest).
struct Options {
  int rounds = 7;              // rounds per process
  int processes = 5;           // processes started afresh, one after another
  double sliceSeconds = 0.02;  // the time one row runs in one round
  std::string childOutput;     // set in a process started by the driver: where its samples go
  bool checks = true;
};
Options options;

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
      ->MinTime(options.sliceSeconds);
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

// One row measured in one round of one process.
struct Sample {
  int process = 0;
  int round = 0;
  std::string name;
  double nsPerValue = 0;
  double allocsPerCall = 0;
};

// Keeps the last run's CPU time per value; prints nothing per run.
class SliceReporter : public benchmark::BenchmarkReporter {
 public:
  std::optional<Sample> last;
  std::map<std::string, double> valuesPerCall;

  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      // The family's own name: the instance's adds "/min_time:...".
      const std::string name = run.run_name.function_name;
      const auto entry = valuesPerCall.find(name);
      const double values = entry == valuesPerCall.end() ? 1 : entry->second;
      const auto allocs = run.counters.find("allocs/call");
      last = Sample{0, 0, name, run.GetAdjustedCPUTime() / values,
                    allocs == run.counters.end() ? 0 : allocs->second.value};
    }
  }
};

// A filter that selects the one benchmark of this name. Google Benchmark's
// regular expressions do not take every escape, so a character with a
// meaning there is matched by "." instead; no two names differ only there.
std::string ExactPattern(const std::string& name) {
  std::string pattern = "^";
  for (const char c : name) pattern += std::strchr("^$\\.*+?()[]{}|", c) != nullptr ? '.' : c;
  return pattern + "(/|$)";
}

// The workloads in table order, each with its rows in registration order,
// keeping only the rows the user's --benchmark_filter selects.
std::vector<std::vector<const Entry*>> Workloads() {
  const std::string filter = benchmark::GetBenchmarkFilter();
  const std::regex selected(filter.empty() || filter == "all" ? "." : filter);
  std::vector<std::vector<const Entry*>> workloads;
  for (const Entry& e : Entries()) {
    if (!std::regex_search(BenchmarkName(e), selected)) continue;
    auto it = std::find_if(workloads.begin(), workloads.end(),
                           [&](const auto& rows) { return rows.front()->workload == e.workload; });
    if (it == workloads.end()) {
      workloads.push_back({&e});
    } else {
      it->push_back(&e);
    }
  }
  return workloads;
}

// Runs the rounds in this process: every row of a workload once per round,
// the order turning by one row each round.
std::vector<Sample> RunRounds(int process) {
  SliceReporter reporter;
  for (const Entry& e : Entries()) reporter.valuesPerCall[BenchmarkName(e)] = e.valuesPerCall;
  const auto workloads = Workloads();
  std::vector<Sample> samples;
  for (int round = 0; round < options.rounds; ++round) {
    for (const auto& rows : workloads) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Entry& e = *rows[(i + static_cast<std::size_t>(round)) % rows.size()];
        reporter.last.reset();
        const std::string pattern = ExactPattern(BenchmarkName(e));
        if (benchmark::RunSpecifiedBenchmarks(&reporter, pattern) != 1)
          std::fprintf(stderr, "%s selects other than one benchmark\n", pattern.c_str());
        if (!reporter.last) continue;
        Sample s = *reporter.last;
        s.process = process;
        s.round = round;
        samples.push_back(s);
      }
    }
    std::fprintf(stderr, "\rprocess %d: round %d of %d done", process + 1, round + 1, options.rounds);
  }
  std::fprintf(stderr, "\n");
  return samples;
}

void WriteSamples(const std::vector<Sample>& samples, const std::string& path) {
  std::ofstream out(path);
  out.precision(17);
  for (const Sample& s : samples)
    out << s.round << '\t' << s.nsPerValue << '\t' << s.allocsPerCall << '\t' << s.name << '\n';
}

std::vector<Sample> ReadSamples(const std::string& path, int process) {
  std::vector<Sample> samples;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Sample s;
    s.process = process;
    fields >> s.round >> s.nsPerValue >> s.allocsPerCall;
    fields.get();
    std::getline(fields, s.name);
    samples.push_back(s);
  }
  return samples;
}

// Starts the processes one after another, each with this binary's own
// arguments and a file for its samples; only the first runs the cross-checks.
std::vector<Sample> RunProcesses(int argc, char** argv) {
  std::vector<Sample> samples;
  for (int p = 0; p < options.processes; ++p) {
    char path[] = "/tmp/brindle_bench_samples_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
      std::perror("mkstemp");
      std::exit(1);
    }
    close(fd);
    std::vector<std::string> args(argv, argv + argc);
    args.push_back("--bench_child_output=" + std::string(path));
    if (p > 0 || !options.checks) args.push_back("--bench_checks=0");
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      execv("/proc/self/exe", raw.data());
      std::perror("execv");
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "benchmark process %d failed (status %d)\n", p + 1, status);
      std::remove(path);
      std::exit(1);
    }
    for (const Sample& s : ReadSamples(path, p)) samples.push_back(s);
    std::remove(path);
  }
  return samples;
}

// ---------------------------------------------------------------------------
// Statistics over the rounds

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Spread {
  double median, low, high;
  std::vector<double> perProcess;  // each process's own median
};

// The samples keyed by (process, round), per row.
using SampleTable = std::map<std::string, std::map<std::pair<int, int>, const Sample*>>;

SampleTable Index(const std::vector<Sample>& samples) {
  SampleTable table;
  for (const Sample& s : samples) table[s.name][{s.process, s.round}] = &s;
  return table;
}

// The ratio time(numerator) / time(denominator) in every round that measured
// both, its median, range and per-process medians.
std::optional<Spread> RatioSpread(const SampleTable& table, const std::string& numerator,
                                  const std::string& denominator) {
  const auto num = table.find(numerator);
  const auto den = table.find(denominator);
  if (num == table.end() || den == table.end()) return std::nullopt;
  std::vector<double> all;
  std::map<int, std::vector<double>> byProcess;
  for (const auto& [key, sample] : num->second) {
    const auto other = den->second.find(key);
    if (other == den->second.end() || other->second->nsPerValue <= 0) continue;
    const double ratio = sample->nsPerValue / other->second->nsPerValue;
    all.push_back(ratio);
    byProcess[key.first].push_back(ratio);
  }
  if (all.empty()) return std::nullopt;
  Spread s{Median(all), *std::min_element(all.begin(), all.end()), *std::max_element(all.begin(), all.end()), {}};
  for (const auto& [process, ratios] : byProcess) s.perProcess.push_back(Median(ratios));
  return s;
}

std::optional<std::pair<double, double>> MedianTime(const SampleTable& table, const std::string& name) {
  const auto row = table.find(name);
  if (row == table.end() || row->second.empty()) return std::nullopt;
  std::vector<double> times, allocs;
  for (const auto& [key, sample] : row->second) {
    times.push_back(sample->nsPerValue);
    allocs.push_back(sample->allocsPerCall);
  }
  return std::pair{Median(times), Median(allocs)};
}

std::string Range(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f-%.2f", s.low, s.high);
  return text;
}

void PrintTable(const SampleTable& table) {
  std::printf("\n%-22s %-32s %10s %8s %8s %13s\n", "workload", "implementation", "ns/value", "allocs", "ratio",
              "ratio range");
  for (const auto& rows : Workloads()) {
    const Entry* reference = nullptr;
    for (const Entry* e : rows)
      if (e->brindle && !reference) reference = e;
    std::printf("%s\n", std::string(98, '-').c_str());
    bool first = true;
    for (const Entry* e : rows) {
      const auto time = MedianTime(table, BenchmarkName(*e));
      if (!time) continue;
      std::string ratio, range;
      if (reference) {
        if (const auto s = RatioSpread(table, BenchmarkName(*e), BenchmarkName(*reference))) {
          char text[32];
          std::snprintf(text, sizeof text, "%.2fx", s->median);
          ratio = text;
          range = Range(*s);
        }
      }
      std::printf("%-22s %-32s %10.2f %8.2f %8s %13s\n", first ? e->workload.c_str() : "", e->implementation.c_str(),
                  time->first, time->second, ratio.c_str(), range.c_str());
      first = false;
    }
  }
  std::printf("(ns/value: the median over all rounds of CPU time per value; ratio: the row's time over the "
              "workload's first\nBrindle row, the median of the per-round ratios, above 1 meaning Brindle is faster; "
              "range: their lowest and highest)\n");
}

// A goal compares two rows: time(numerator) / time(denominator) must reach
// at least `atLeast`, or stay at most `atMost`.
struct Goal {
  std::string text;
  std::string numWorkload;
  const char* numImplementation;
  const char* denWorkload;
  const char* denImplementation;
  double atLeast = 0, atMost = 0;
  bool goal = true;  // false: a ratio shown beside the goals, judged against nothing
};

std::vector<Goal> Goals(const std::string& largestCursor) {
  return {
      {"%d at least 4x faster than glibc sscanf", "int %d", "glibc sscanf %d", "int %d", "brindle sscanf %d", 4, 0},
      {"%d short at least 4x faster than glibc sscanf", "int %d short", "glibc sscanf %d", "int %d short",
       "brindle sscanf %d", 4, 0},
      {"%d within 1.25x of std::from_chars", "int %d", "brindle sscanf %d", "int %d", "std::from_chars", 0, 1.25},
      {"%d short against std::from_chars", "int %d short", "brindle sscanf %d", "int %d short", "std::from_chars", 0,
       1.25, false},
      {"%lf at least 3x faster than glibc sscanf", "real %lf", "glibc sscanf %lf", "real %lf", "brindle sscanf %lf", 3,
       0},
      {"%lf short at least 3x faster than glibc sscanf", "real %lf short", "glibc sscanf %lf", "real %lf short",
       "brindle sscanf %lf", 3, 0},
      {"%lf within 1.5x of fast_float", "real %lf", "brindle sscanf %lf", "real %lf", "fast_float", 0, 1.5},
      {"%lf short within 1.5x of fast_float", "real %lf short", "brindle sscanf %lf", "real %lf short", "fast_float", 0,
       1.5},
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
      {"fscanf file stream at least 2x glibc fscanf on a FILE", "stream file %d", "glibc fscanf FILE", "stream file %d",
       "brindle fscanf TFileStream", 2, 0},
      {"fscanf file stream within 1.5x of a memory stream", "stream file %d", "brindle fscanf TFileStream",
       "stream file %d", "brindle fscanf TMemoryStream", 0, 1.5},
      {"scan(\"%d\") within 1.05x of sscanf(\"%d\")", "typed %d", "brindle scan %d", "typed %d", "brindle sscanf %d", 0,
       1.05},
      {"deformat(string_view, \"%d\") within 1.2x of scan(\"%d\")", "typed %d", "brindle deformat %d", "typed %d",
       "brindle scan %d", 0, 1.2},
      {"typed scan(view, \"%d\") within 1.05x of std::from_chars", "typed %d", "brindle scan %d", "typed %d",
       "std::from_chars", 0, 1.05},
      {"typed scan(view, \"%d\") short within 1.1x of std::from_chars", "typed %d short", "brindle scan %d",
       "typed %d short", "std::from_chars", 0, 1.1},
      {"typed scan(view, \"%lf\") within 1.3x of fast_float", "typed %lf", "brindle scan %lf", "typed %lf",
       "fast_float", 0, 1.3},
      {"typed scan(view, \"%lf\") short within 1.5x of fast_float", "typed %lf short", "brindle scan %lf",
       "typed %lf short", "fast_float", 0, 1.5},
      {"compiled \"%d %lf %s\" within 1.2x of from_chars + fast_float + memchr copy", "compiled record",
       "brindle compiled %d %lf %s", "compiled record", "from_chars + fast_float + memchr copy", 0, 1.2},
      {"compiled \"%d %lf %s\" against sscanf", "compiled record", "brindle compiled %d %lf %s", "compiled record",
       "brindle sscanf %d %lf %s", 0, 1, false},
      {"compiled %d short against std::from_chars", "compiled %d short", "brindle compiled %d", "compiled %d short",
       "std::from_chars", 0, 1.1, false},
      {"compiled %lf short against fast_float", "compiled %lf short", "brindle compiled %lf", "compiled %lf short",
       "fast_float", 0, 1.5, false},
      // Growth is measured from 1 MB, not 1 KB: the 1 KB buffer is 26 records
      // read over and over, which the branch predictor learns, so its time
      // per value is lower than any buffer of fresh records can give with the
      // same instructions per record.
      {"sscanfCore time per value linear (" + largestCursor + " vs 1MB)", "cursor " + largestCursor,
       "brindle sscanfCore", "cursor 1MB", "brindle sscanfCore", 0, 1.5},
      // Numbers glued by their signs: each call's time stays that of its own
      // number as the run behind it grows a hundredfold.
      {"fscanf glued signs time per value linear (1M vs 10k)", "glued %d 1M", "brindle fscanf TMemoryStream",
       "glued %d 10k", "brindle fscanf TMemoryStream", 0, 1.5},
      {"fscanf file glued signs per value linear (1M vs 10k)", "glued %d 1M", "brindle fscanf TFileStream",
       "glued %d 10k", "brindle fscanf TFileStream", 0, 1.5},
  };
}

int PrintGoals(const SampleTable& table, const std::string& largestCursor) {
  std::printf("\n%-50s %8s %13s %-22s %9s  %s\n", "goal", "median", "range", "per process", "target", "status");
  int unmet = 0;
  for (const Goal& g : Goals(largestCursor)) {
    char target[32];
    std::snprintf(target, sizeof target, g.atLeast > 0 ? ">= %.2f" : "<= %.2f", g.atLeast > 0 ? g.atLeast : g.atMost);
    const auto s = RatioSpread(table, BenchmarkName({g.numWorkload, g.numImplementation}),
                               BenchmarkName({g.denWorkload, g.denImplementation}));
    if (!s) {
      std::printf("%-50s %8s %13s %-22s %9s  %s\n", g.text.c_str(), "-", "", "", target, "not measured");
      continue;
    }
    std::string perProcess;
    for (const double m : s->perProcess) {
      char text[16];
      std::snprintf(text, sizeof text, "%s%.2f", perProcess.empty() ? "" : " ", m);
      perProcess += text;
    }
    const bool met = g.atLeast > 0 ? s->median >= g.atLeast : s->median <= g.atMost;
    if (!met && g.goal) ++unmet;
    std::printf("%-50s %7.2fx %13s %-22s %9s  %s\n", g.text.c_str(), s->median, Range(*s).c_str(), perProcess.c_str(),
                g.goal ? target : "",
                !g.goal ? "(no goal)"
                : met   ? "met"
                        : "NOT MET");
  }
  std::printf("(median and range of the per-round ratios over %d round(s) in each of %d process(es); per process: "
              "each process's median)\n",
              options.rounds, options.processes);
  return unmet;
}

void RunChecks() {
  if (Checks().empty() || !options.checks) return;
  std::printf("Cross-checks against the peers (before timing):\n");
  for (const Check& c : Checks())
    std::printf("  %-60s %zu of %zu differ\n", c.description.c_str(), c.mismatches(), c.total);
  std::fflush(stdout);
}

// Takes the driver's options out of argv, leaving Google Benchmark's.
void ParseOptions(int& argc, char** argv) {
  const char* checks = std::getenv("BRINDLE_BENCH_CHECKS");
  if (checks != nullptr && std::string_view(checks) == "0") options.checks = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view prefix) -> std::optional<std::string> {
      if (arg.substr(0, prefix.size()) != prefix) return std::nullopt;
      return std::string(arg.substr(prefix.size()));
    };
    if (auto v = value("--bench_rounds=")) {
      options.rounds = std::max(1, std::atoi(v->c_str()));
    } else if (auto v = value("--bench_processes=")) {
      options.processes = std::max(1, std::atoi(v->c_str()));
    } else if (auto v = value("--bench_slice=")) {
      options.sliceSeconds = std::max(0.001, std::atof(v->c_str()));
    } else if (auto v = value("--bench_child_output=")) {
      options.childOutput = *v;
    } else if (auto v = value("--bench_checks=")) {
      options.checks = *v != "0";
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
}

}  // namespace
}  // namespace bench

// NOLINTNEXTLINE(bugprone-exception-escape): an exception out of the driver ends it with its message, as it should
int main(int argc, char** argv) {
  // The parent's own argument list, to start the processes with.
  std::vector<char*> original(argv, argv + argc);
  original.push_back(nullptr);
  const int originalCount = argc;
  bench::ParseOptions(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RegisterNumberBenchmarks();
  bench::RegisterTextBenchmarks();
  bench::RegisterCursorBenchmarks();
  bench::RegisterStreamBenchmarks();
  bench::RegisterFormatBenchmarks();
  bench::RegisterStringBenchmarks();

  std::vector<bench::Sample> samples;
  if (!bench::options.childOutput.empty()) {
    bench::RunChecks();
    bench::WriteSamples(bench::RunRounds(0), bench::options.childOutput);
    benchmark::Shutdown();
    return 0;
  }
  if (bench::options.processes > 1) {
    samples = bench::RunProcesses(originalCount, original.data());
  } else {
    bench::RunChecks();
    samples = bench::RunRounds(0);
  }
  const bench::SampleTable table = bench::Index(samples);
  bench::PrintTable(table);
  bench::PrintGoals(table, bench::LargeBuffersEnabled() ? "100MB" : "10MB");
  benchmark::Shutdown();
  return 0;
}
