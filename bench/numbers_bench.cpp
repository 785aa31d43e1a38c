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

void RegisterIntegers() {
  const TextList& in = TheInputs().integers;
  const char* w = "int %d";
  Add({w, "brindle sscanf %d", true}, [&in, c = Cycle(in.size())]() mutable {
    int v = 0;
    brindle::sscanf(in.begin[c.next()], "%d", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddCheck({"sscanf %d vs strtol", [&in] {
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                int v = 0;
                brindle::sscanf(in.begin[i], "%d", {&v});
                bad += v != static_cast<int>(std::strtol(in.begin[i], nullptr, 10));
              }
              return bad;
            },
            in.size()});
  {
    // DeFormat takes AnsiStrings: the copies are made once, outside the timing.
    auto texts = std::make_shared<std::vector<brindle::AnsiString>>(in.begin.begin(), in.begin.end());
    auto pattern = std::make_shared<brindle::AnsiString>("%d");
    Add({w, "brindle DeFormat %d", true}, [texts, pattern, c = Cycle(in.size())]() mutable {
      int v = 0;
      brindle::DeFormat((*texts)[c.next()], *pattern, {brindle::TVarRec::FromPointer(&v)});
      benchmark::DoNotOptimize(v);
    });
    AddCheck({"DeFormat %d vs strtol", [&in, texts, pattern] {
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
  Add({w, "glibc sscanf %d"}, [&in, c = Cycle(in.size())]() mutable {
    int v = 0;
    ::sscanf(in.begin[c.next()], "%d", &v);
    benchmark::DoNotOptimize(v);
  });
  Add({w, "strtol"}, [&in, c = Cycle(in.size())]() mutable {
    long v = std::strtol(in.begin[c.next()], nullptr, 10);
    benchmark::DoNotOptimize(v);
  });
  Add({w, "std::from_chars"}, [&in, c = Cycle(in.size())]() mutable {
    const std::size_t i = c.next();
    int v = 0;
    std::from_chars(in.begin[i], in.end[i], v);
    benchmark::DoNotOptimize(v);
  });
}

// Reads one real with each peer; T is double or long double.
template <typename T>
void RegisterReals(const char* workload, const char* brindlePattern, const char* glibcPattern) {
  const TextList& in = TheInputs().reals;
  (void)brindlePattern;
  Add({workload, std::string("brindle sscanf ") + brindlePattern, true},
      [&in, brindlePattern, c = Cycle(in.size())]() mutable {
        T v = 0;
        brindle::sscanf(in.begin[c.next()], brindlePattern, {&v});
        benchmark::DoNotOptimize(v);
      });
  AddCheck({std::string("sscanf ") + brindlePattern + (sizeof(T) == 8 ? " vs strtod" : " vs strtold"),
            [&in, brindlePattern] {
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                T v = 0;
                brindle::sscanf(in.begin[i], brindlePattern, {&v});
                T peer;
                if constexpr (sizeof(T) == 8)
                  peer = std::strtod(in.begin[i], nullptr);
                else
                  peer = std::strtold(in.begin[i], nullptr);
                bad += std::memcmp(&v, &peer, sizeof(T) == 8 ? 8 : 10) != 0;
              }
              return bad;
            },
            in.size()});
  if constexpr (sizeof(T) > 8) {
    auto texts = std::make_shared<std::vector<brindle::AnsiString>>(in.begin.begin(), in.begin.end());
    auto pattern = std::make_shared<brindle::AnsiString>("%f");
    Add({workload, "brindle DeFormat %f", true}, [texts, pattern, c = Cycle(in.size())]() mutable {
      brindle::Extended v = 0;
      brindle::DeFormat((*texts)[c.next()], *pattern, {brindle::TVarRec::FromExtended(&v)});
      benchmark::DoNotOptimize(v);
    });
  }
  Add({workload, std::string("glibc sscanf ") + glibcPattern}, [&in, glibcPattern, c = Cycle(in.size())]() mutable {
    T v = 0;
    ::sscanf(in.begin[c.next()], glibcPattern, &v);
    benchmark::DoNotOptimize(v);
  });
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
  RegisterIntegers();
  RegisterReals<double>("real %lf", "%lf", "%lf");
  RegisterReals<long double>("real %Lf", "%Lf", "%Lf");
}

}  // namespace bench
