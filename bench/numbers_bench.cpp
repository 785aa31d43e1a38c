// Brindle benchmarks - one number per call: %d, %lf and %Lf against glibc, from_chars and fast_float

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fast_float/fast_float.h>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// DeFormat takes AnsiStrings: the copies are made once, outside the timing.
std::shared_ptr<std::vector<brindle::AnsiString>> AnsiStrings(const TextList& in) {
  // The range constructor builds one AnsiString from each zero-terminated text, in order, so index
  // i here and in.begin[i] name the same number. Shared ownership lets several lambdas hold the
  // one set and keeps it alive after the registering function returns.
  return std::make_shared<std::vector<brindle::AnsiString>>(in.begin.begin(), in.begin.end());
}

// sscanf("%c") on the same texts: the engine's own cost for one directive,
// the floor under any conversion it makes (not a peer: Brindle's own row).
void RegisterEngineFloor(const char* workload, const TextList& in) {
  // Holds a reference into the caller's list, which must outlive the registered benchmark. The
  // lambda is mutable because its own copy of c moves on with each next().
  Add({workload, "brindle sscanf %c (engine only)"}, [&in, c = Cycle(in.size())]() mutable {
    char v = 0;
    brindle::sscanf(in.begin[c.next()], "%c", {&v});
    benchmark::DoNotOptimize(v);
  });
}

// Rows registered under one workload name all read the same texts. With withDeFormat false,
// neither the AnsiString copies nor the DeFormat row and its check are made.
void RegisterIntegers(const char* workload, const TextList& in, bool withDeFormat) {
  Add({workload, "brindle sscanf %d", true}, [&in, c = Cycle(in.size())]() mutable {
    int v = 0;
    brindle::sscanf(in.begin[c.next()], "%d", {&v});
    benchmark::DoNotOptimize(v);
  });
  // Counts mismatches over the whole list, outside the timed lambdas; each comparison that differs
  // adds 1 to bad.
  AddCheck({std::string(workload) + ": sscanf %d vs strtol",
            [&in] {
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                int v = 0;
                brindle::sscanf(in.begin[i], "%d", {&v});
                // strtol returns a long; the cast loses nothing because the integer texts are
                // generated within the 32-bit range.
                bad += v != static_cast<int>(std::strtol(in.begin[i], nullptr, 10));
              }
              return bad;
            },
            in.size()});
  if (withDeFormat) {
    auto texts = AnsiStrings(in);
    // Built once here, so constructing the pattern is not part of the timed call.
    auto pattern = std::make_shared<brindle::AnsiString>("%d");
    Add({workload, "brindle DeFormat %d", true}, [texts, pattern, c = Cycle(in.size())]() mutable {
      int v = 0;
      brindle::DeFormat((*texts)[c.next()], *pattern, {brindle::TVarRec::FromPointer(&v)});
      benchmark::DoNotOptimize(v);
    });
    AddCheck({std::string(workload) + ": DeFormat %d vs strtol",
              [&in, texts, pattern] {
                std::size_t bad = 0;
                for (std::size_t i = 0; i < in.size(); ++i) {
                  int v = 0;
                  brindle::DeFormat((*texts)[i], *pattern, {brindle::TVarRec::FromPointer(&v)});
                  bad += v != static_cast<int>(std::strtol(in.begin[i], nullptr, 10));
                }
                return bad;
              },
              in.size()});
  }
  Add({workload, "glibc sscanf %d"}, [&in, c = Cycle(in.size())]() mutable {
    int v = 0;
    ::sscanf(in.begin[c.next()], "%d", &v);
    benchmark::DoNotOptimize(v);
  });
  Add({workload, "strtol"}, [&in, c = Cycle(in.size())]() mutable {
    long v = std::strtol(in.begin[c.next()], nullptr, 10);
    benchmark::DoNotOptimize(v);
  });
  Add({workload, "std::from_chars"}, [&in, c = Cycle(in.size())]() mutable {
    // One index for both ends: a second next() could pair the start of one text with the end of
    // another.
    const std::size_t i = c.next();
    int v = 0;
    std::from_chars(in.begin[i], in.end[i], v);
    benchmark::DoNotOptimize(v);
  });
}

// Reads one real with each peer; T is double or long double.
template <typename T>
void RegisterReals(const char* workload, const TextList& in, const char* pattern) {
  // T and pattern must agree, "%lf" with double and "%Lf" with long double, since the destination
  // is passed as a bare address. The lambda keeps the pattern pointer, not a copy, so callers pass
  // string literals.
  Add({workload, std::string("brindle sscanf ") + pattern, true}, [&in, pattern, c = Cycle(in.size())]() mutable {
    T v = 0;
    brindle::sscanf(in.begin[c.next()], pattern, {&v});
    benchmark::DoNotOptimize(v);
  });
  AddCheck({std::string(workload) + ": sscanf " + pattern + (sizeof(T) == 8 ? " vs strtod" : " vs strtold"),
            [&in, pattern] {
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                T v = 0;
                brindle::sscanf(in.begin[i], pattern, {&v});
                T peer;
                // The peer parses straight to T; going through strtold and narrowing to double
                // could round twice.
                if constexpr (sizeof(T) == 8) peer = std::strtod(in.begin[i], nullptr);
                else peer = std::strtold(in.begin[i], nullptr);
                // Compares bytes, not values: a text such as "-0.0" read as 0.0 would pass == but
                // differs here in the sign bit. An 80-bit long double has 10 bytes of value and
                // the rest is padding, which may hold anything, so it stays out of the comparison.
                bad += std::memcmp(&v, &peer, sizeof(T) == 8 ? 8 : 10) != 0;
              }
              return bad;
            },
            in.size()});
  // DeFormat stores through an Extended pointer here, so this row belongs to the long double
  // instantiation and takes its own pattern, "%f", instead of the caller's.
  if constexpr (sizeof(T) > 8) {
    auto texts = AnsiStrings(in);
    auto deformatPattern = std::make_shared<brindle::AnsiString>("%f");
    Add({workload, "brindle DeFormat %f", true}, [texts, deformatPattern, c = Cycle(in.size())]() mutable {
      brindle::Extended v = 0;
      brindle::DeFormat((*texts)[c.next()], *deformatPattern, {brindle::TVarRec::FromExtended(&v)});
      benchmark::DoNotOptimize(v);
    });
  }
  Add({workload, std::string("glibc sscanf ") + pattern}, [&in, pattern, c = Cycle(in.size())]() mutable {
    T v = 0;
    ::sscanf(in.begin[c.next()], pattern, &v);
    benchmark::DoNotOptimize(v);
  });
  // strtod yields a double, so it is no peer for the long double rows; strtold below runs for both
  // types.
  if constexpr (sizeof(T) == 8) {
    Add({workload, "strtod"}, [&in, c = Cycle(in.size())]() mutable {
      double v = std::strtod(in.begin[c.next()], nullptr);
      benchmark::DoNotOptimize(v);
    });
  }
  Add({workload, "strtold"}, [&in, c = Cycle(in.size())]() mutable {
    long double v = std::strtold(in.begin[c.next()], nullptr);
    benchmark::DoNotOptimize(v);
  });
  Add({workload, "std::from_chars"}, [&in, c = Cycle(in.size())]() mutable {
    const std::size_t i = c.next();
    T v = 0;
    std::from_chars(in.begin[i], in.end[i], v);
    benchmark::DoNotOptimize(v);
  });
  if constexpr (sizeof(T) == 8) {
    Add({workload, "fast_float"}, [&in, c = Cycle(in.size())]() mutable {
      const std::size_t i = c.next();
      double v = 0;
      fast_float::from_chars(in.begin[i], in.end[i], v);
      benchmark::DoNotOptimize(v);
    });
  }
}

}  // namespace

void RegisterNumberBenchmarks() {
  // The inputs live in a function-local static, so the references the lambdas capture stay valid
  // after this function returns.
  const Inputs& in = TheInputs();
  RegisterIntegers("int %d", in.integers, true);
  RegisterIntegers("int %d short", in.shortIntegers, false);
  // Repeats the workload name of the previous call, so the engine's floor is reported beside the
  // conversions it bounds.
  RegisterEngineFloor("int %d short", in.shortIntegers);
  RegisterReals<double>("real %lf", in.reals, "%lf");
  RegisterReals<double>("real %lf short", in.shortReals, "%lf");
  RegisterEngineFloor("real %lf short", in.shortReals);
  // Same texts as the first real workload, read at the wider precision.
  RegisterReals<long double>("real %Lf", in.reals, "%Lf");
}

}  // namespace bench
