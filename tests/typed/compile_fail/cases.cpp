// Patterns that do not fit their arguments: each case must fail to compile, with a message that names the directive.
//
// Built by check_compile_failure.cmake with one CASE_ macro defined; CASE_FITS
// is the control, which must compile, so that a failure is the check's and
// not the harness's.
#include <brindle/scan.h>

#include <cstdint>
#include <string>

void Case() {
#if defined(CASE_FITS)
  double real = 0;
  short half = 0;
  char name[8];
  std::int32_t first = 0;
  brindle::Currency amount = 0;
  (void)brindle::scan("1.5 2 Bart 3", "%lf %hd %s %d", real, half, name, first);
  (void)brindle::deformat("1 $2.50", "%0:d %M", first, amount);
  const auto compiled = brindle::compile<std::int32_t, double>("%d %lf");
  (void)compiled.scan("1 2.5", first, real);
  const auto compiledDeFormat = brindle::compile_deformat<std::int32_t>("%d");
  (void)compiledDeFormat.deformat("1", first);
#elif defined(CASE_FLOAT_DIRECTIVE_WITH_DOUBLE)
  // The README's example.
  double d = 0;
  auto r = brindle::scan("1.5", "%f", d);  // %f stores a float
#elif defined(CASE_INT_DIRECTIVE_WITH_SHORT)
  short half = 0;
  (void)brindle::scan("1", "%d", half);
#elif defined(CASE_TOO_FEW_ARGUMENTS)
  int first = 0;
  (void)brindle::scan("1 2", "%d %d", first);
#elif defined(CASE_TOO_MANY_ARGUMENTS)
  int first = 0, second = 0;
  (void)brindle::scan("1", "%d", first, second);
#elif defined(CASE_WIDTH_LARGER_THAN_ARRAY)
  char name[8];
  (void)brindle::scan("Bartholomew", "%20s", name);
#elif defined(CASE_INDEX_PAST_THE_ARGUMENTS)
  int first = 0;
  (void)brindle::deformat("1", "%1:d", first);
#elif defined(CASE_CURRENCY_IN_SCAN)
  brindle::Currency amount = 0;
  (void)brindle::scan("1.50", "%m", amount);
#elif defined(CASE_WIDTH_PAST_31_BITS)
  // The engine would read the width as 1.
  char letter = 0;
  (void)brindle::scan("abc", "%4294967297c", letter);
#elif defined(CASE_RUNTIME_PATTERN_OF_A_TEMPORARY_STRING)
  // The pattern would be read after the string is gone.
  int value = 0;
  auto pattern = brindle::runtime_pattern(std::string("%d"));
  (void)brindle::scan("5", pattern, value);
#elif defined(CASE_RUNTIME_PATTERN_OF_A_TEMPORARY_ANSISTRING)
  int value = 0;
  auto pattern = brindle::runtime_pattern(brindle::AnsiString("%d"));
  (void)brindle::deformat("5", pattern, value);
#elif defined(CASE_COMPILE_WITH_TYPES_THAT_DO_NOT_FIT)
  // Checked once, at compile time, against the types given.
  (void)brindle::compile<std::int32_t, float>("%d %lf");
#elif defined(CASE_COMPILE_DEFORMAT_WITH_TYPES_THAT_DO_NOT_FIT)
  (void)brindle::compile_deformat<std::int32_t, std::int32_t>("%d %s");
#elif defined(CASE_COMPILED_PATTERN_RUN_WITH_OTHER_TYPES)
  // Run with the types it was checked against, and no others.
  const auto compiled = brindle::compile<std::int32_t>("%d");
  short half = 0;
  (void)compiled.scan("1", half);
#elif defined(CASE_COMPILED_SCAN_PATTERN_RUN_AS_DEFORMAT)
  const auto compiled = brindle::compile<std::int32_t>("%d");
  std::int32_t value = 0;
  (void)compiled.deformat("1", value);
#else
#error "no CASE_ given"
#endif
}
