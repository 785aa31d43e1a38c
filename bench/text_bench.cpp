// Brindle benchmarks - texts per call: %s, %[a-z] and %c against glibc sscanf

#include <cstdio>
#include <cstring>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

// Registers Brindle's sscanf and glibc's on every word with one pattern.
void RegisterWordPair(const char* workload, const char* pattern) {
  const TextList& in = TheInputs().words;
  Add({workload, std::string("brindle sscanf ") + pattern, true}, [&in, pattern, c = Cycle(in.size())]() mutable {
    char v[256];
    brindle::sscanf(in.begin[c.next()], pattern, {v});
    benchmark::DoNotOptimize(v);
  });
  AddCheck({std::string("sscanf ") + pattern + " vs glibc sscanf",
            [&in, pattern] {
              std::size_t bad = 0;
              for (std::size_t i = 0; i < in.size(); ++i) {
                char mine[256] = {}, peer[256] = {};
                brindle::sscanf(in.begin[i], pattern, {mine});
                ::sscanf(in.begin[i], pattern, peer);
                bad += std::memcmp(mine, peer, sizeof mine) != 0;
              }
              return bad;
            },
            in.size()});
  Add({workload, std::string("glibc sscanf ") + pattern}, [&in, pattern, c = Cycle(in.size())]() mutable {
    char v[256];
    ::sscanf(in.begin[c.next()], pattern, v);
    benchmark::DoNotOptimize(v);
  });
}

void RegisterStringForms() {
  // The other text destinations, for their cost and allocations next to %s.
  const TextList& in = TheInputs().words;
  const char* w = "word %s";
  Add({w, "brindle sscanf %hs ShortString", true}, [&in, c = Cycle(in.size())]() mutable {
    brindle::ShortString v;
    brindle::sscanf(in.begin[c.next()], "%hs", {&v});
    benchmark::DoNotOptimize(v);
  });
  Add({w, "brindle sscanf %ls AnsiString", true}, [&in, c = Cycle(in.size())]() mutable {
    brindle::AnsiString v;
    brindle::sscanf(in.begin[c.next()], "%ls", {&v});
    benchmark::DoNotOptimize(v);
  });
}

}  // namespace

void RegisterTextBenchmarks() {
  RegisterWordPair("word %s", "%s");
  RegisterStringForms();
  RegisterWordPair("word %[a-z]", "%[a-z]");
  RegisterWordPair("char %c", "%c");
}

}  // namespace bench
