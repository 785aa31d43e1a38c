// Brindle benchmarks - the typed layer: scan and deformat against the untyped routines they stand on
//
// The rows join the table through the usual registration (time per value and
// allocations per call); the typed goals are judged in the driver's goal table.

#include <string>
#include <string_view>

#include "bench_common.h"
#include "brindle/brindle.h"

namespace bench {
namespace {

std::string_view View(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

void RegisterRows() {
  // Each workload's first row is the untyped routine, the reference of its ratios.
  AddOver("typed %d", "brindle sscanf %d", true, &Inputs::integers, [](const char* b, const char*) {
    int v = 0;
    brindle::sscanf(b, "%d", {&v});
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %d", "brindle scan %d", true, &Inputs::integers, [](const char* b, const char* e) {
    std::int32_t v = 0;
    benchmark::DoNotOptimize(brindle::scan(View(b, e), "%d", v));
    benchmark::DoNotOptimize(v);
  });
  AddOver("typed %d", "brindle deformat %d", true, &Inputs::integers, [](const char* b, const char* e) {
    std::int32_t v = 0;
    benchmark::DoNotOptimize(brindle::deformat(View(b, e), "%d", v));
    benchmark::DoNotOptimize(v);
  });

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
