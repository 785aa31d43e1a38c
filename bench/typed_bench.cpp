// Brindle benchmarks - the typed layer: scan and deformat against the untyped routines they stand on
//
// The rows join the table through the usual registration (time per value and
// allocations per call); the typed goals are judged in the driver's goal table.

#include <fast_float/fast_float.h>

#include <charconv>
#include <string>
#include <string_view>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

std::string_view View(const char* begin, const char* end) { return {begin, static_cast<std::size_t>(end - begin)}; }

// The rows the number parsers' peers are held to, each used on two input lists.
void ScanInteger(const char* b, const char* e) {
  std::int32_t v = 0;
  benchmark::DoNotOptimize(brindle::scan(View(b, e), "%d", v));
  benchmark::DoNotOptimize(v);
}
void FromChars(const char* b, const char* e) {
  std::int32_t v = 0;
  std::from_chars(b, e, v);
  benchmark::DoNotOptimize(v);
}
void FastFloat(const char* b, const char* e) {
  double v = 0;
  fast_float::from_chars(b, e, v);
  benchmark::DoNotOptimize(v);
}

void RegisterRows() {
  // Each workload's first row is the untyped routine, the reference of its ratios.
  AddOver("typed %d", "brindle sscanf %d", true, &Inputs::integers, [](const char* b, const char*) {
    int v = 0;
    brindle::sscanf(b, "%d", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %d", "brindle scan %d", true, &Inputs::integers, ScanInteger);
  AddOver("typed %d", "brindle deformat %d", true, &Inputs::integers, [](const char* b, const char* e) {
    std::int32_t v = 0;
    benchmark::DoNotOptimize(brindle::deformat(View(b, e), "%d", v));
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %d", "std::from_chars", false, &Inputs::integers, FromChars);

  AddOver("typed %lf", "brindle sscanf %lf", true, &Inputs::reals, [](const char* b, const char*) {
    double v = 0;
    brindle::sscanf(b, "%lf", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %lf", "brindle scan %lf", true, &Inputs::reals, [](const char* b, const char* e) {
    double v = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%lf", v));
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %lf", "fast_float", false, &Inputs::reals, FastFloat);

  // The typed calls against the number parsers, on the short texts.
  AddOver("typed %d short", "brindle scan %d", true, &Inputs::shortIntegers, ScanInteger);
  AddOver("typed %d short", "std::from_chars", false, &Inputs::shortIntegers, FromChars);
  AddOver("typed %d short", "brindle compiled scan %d", true, &Inputs::shortIntegers, [](const char* b, const char* e) {
    static const auto pattern = brindle::compile<std::int32_t>("%d");
    std::int32_t v = 0;
    benchmark::DoNotOptimize(pattern.scan(View(b, e), v));
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %lf short", "brindle scan %lf", true, &Inputs::shortReals, [](const char* b, const char* e) {
    double v = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%lf", v));
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %lf short", "fast_float", false, &Inputs::shortReals, FastFloat);

  // A char array with no width in the pattern: the call gives the pattern
  // the array's width, in a buffer on the stack.
  AddOver("typed %s char[16]", "brindle sscanf %15s", true, &Inputs::words, [](const char* b, const char*) {
    char word[16];
    brindle::sscanf(b, "%15s", {word});
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle scan %s", true, &Inputs::words, [](const char* b, const char* e) {
    char word[16];
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle deformat %s", true, &Inputs::words, [](const char* b, const char* e) {
    char word[16];
    benchmark::DoNotOptimize(brindle::deformat(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle compiled scan %s", true, &Inputs::words, [](const char* b, const char* e) {
    static const auto pattern = brindle::compile<char[16]>("%s");
    char word[16];
    benchmark::DoNotOptimize(pattern.scan(View(b, e), word));
    benchmark::DoNotOptimize(word);
  });
  AddOver("typed %s char[16]", "brindle scan %s std::string", true, &Inputs::words, [](const char* b, const char* e) {
    std::string word;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%s", word));
    benchmark::DoNotOptimize(word);
  });

  AddOver("typed %c", "brindle sscanf %c", true, &Inputs::words, [](const char* b, const char*) {
    char letter = 0;
    brindle::sscanf(b, "%c", {&letter});
    benchmark::DoNotOptimize(letter);
  });
  AddOver("typed %c", "brindle scan %c", true, &Inputs::words, [](const char* b, const char* e) {
    char letter = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%c", letter));
    benchmark::DoNotOptimize(letter);
  });
  AddOver("typed %c", "brindle deformat %c", true, &Inputs::words, [](const char* b, const char* e) {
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
