// Brindle benchmarks - Format for the workbench report's patterns against snprintf

#include <cstdio>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

char line[4200];

template <typename... Args>
void Snprintf(const char* pattern, Args... args) {
  std::snprintf(line, sizeof line, pattern, args...);
  benchmark::DoNotOptimize(line);
}

}  // namespace

void RegisterFormatBenchmarks() {
  // Each workload is one report line; the snprintf pattern is the nearest C
  // spelling of the same text.
  // The patterns are AnsiStrings made once, so the allocation counter shows
  // Format's own (its result).
  using brindle::TVarRec;
  static const brindle::AnsiString header("----- Trial #%d ------"), echo("The input string was \"%s\""),
      integer("%d ($%x)"), real("%f"), currency("%m");
  Add({"format trial header", "brindle Format", true}, [] {
    auto s = brindle::Format(header, {TVarRec::FromInteger(1234)});
    benchmark::DoNotOptimize(s);
  });
  Add({"format echo line", "brindle Format", true}, [text = brindle::AnsiString("12.5 apples and 3 pears")] {
    auto s = brindle::Format(echo, {TVarRec::FromAnsiString(text)});
    benchmark::DoNotOptimize(s);
  });
  Add({"format integer value", "brindle Format", true}, [] {
    auto s = brindle::Format(integer, {TVarRec::FromInteger(-123456), TVarRec::FromInteger(-123456)});
    benchmark::DoNotOptimize(s);
  });
  Add({"format real value", "brindle Format", true}, [] {
    brindle::Extended v = 3.14159265358979L;
    auto s = brindle::Format(real, {TVarRec::FromExtended(&v)});
    benchmark::DoNotOptimize(s);
  });
  Add({"format currency value", "brindle Format", true}, [] {
    brindle::Currency v = 12345678;  // 1234.5678
    auto s = brindle::Format(currency, {TVarRec::FromCurrency(&v)});
    benchmark::DoNotOptimize(s);
  });
  Add({"format trial header", "snprintf"}, [] { Snprintf("----- Trial #%d ------", 1234); });
  Add({"format echo line", "snprintf"}, [] { Snprintf("The input string was \"%s\"", "12.5 apples and 3 pears"); });
  Add({"format integer value", "snprintf"}, [] { Snprintf("%d ($%X)", -123456, -123456); });
  Add({"format real value", "snprintf"}, [] { Snprintf("%.2Lf", 3.14159265358979L); });
  Add({"format currency value", "snprintf"}, [] { Snprintf("$%.2f", 1234.5678); });
}

}  // namespace bench
